#include "core/eprom/image_builder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>

#include "core/eprom/slot_sound.h"
#include "core/io/atomic_file.h"

namespace brevik {

Status BuildEpromImage(const std::string& imagePath, const SlotTexts& slotTexts,
                       const std::string& programFolder, const SlotOpenFailed& onSlotOpenFailed,
                       const InputPaths& moreInputs) {
    // Each slot's file is looked up once, for the sameness check and for reading it.
    std::array<std::string, SlotCount> slotPaths;
    InputPaths inputs = moreInputs;
    for (int index = 0; index < SlotCount; ++index) {
        const std::string& text = slotTexts[index];
        if (text.empty()) continue;
        slotPaths[index] = ResolveSlotPath(text, programFolder);
        inputs.push_back(slotPaths[index]);
    }
    AtomicFile output(imagePath, std::move(inputs));
    std::string error;
    if (!output.Open(&error)) return Failure(error);

    // The whole image is made in memory and written at once. Each range is written exactly
    // once: the header range and an empty slot as silence, every other slot by EncodeSlot
    // (silence too when its file cannot be read), so no byte is cleared before it is filled.
    // Silence keeps every later slot at its address in the machine's memory map.
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[ImageBytes]);
    std::fill_n(image.get(), std::size_t{HeaderWords} * 2, std::uint8_t{0});
    for (int index : SlotsInImageOrder()) {
        const SoundSlot& slot = SlotTable[index];
        const std::string& text = slotTexts[index];
        std::span<std::uint8_t> range(image.get() + std::size_t{slot.FirstWord} * 2,
                                      std::size_t{slot.EndWord - slot.FirstWord} * 2);
        if (text.empty()) {
            std::fill(range.begin(), range.end(), std::uint8_t{0});
        } else if (Result<SlotSound> encoded = EncodeSlotFile(slotPaths[index], range);
                   !encoded && onSlotOpenFailed) {
            onSlotOpenFailed(slot, text, encoded.error());
        }
    }
    // A failed write shows up in the stream's error state, which the commit checks.
    std::fwrite(image.get(), 1, ImageBytes, output.Stream());
    if (!output.Commit(&error)) return Failure(error);
    return {};
}

}  // namespace brevik

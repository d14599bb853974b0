#include "core/eprom/image_builder.h"

#include <cstdio>
#include <span>
#include <vector>

#include "core/eprom/slot_sound.h"
#include "core/io/atomic_file.h"

namespace brevik {

Status BuildEpromImage(const std::string& imagePath, const SlotTexts& slotTexts,
                       const std::string& programFolder, const SlotOpenFailed& onSlotOpenFailed) {
    AtomicFile output(imagePath);
    std::string error;
    if (!output.Open(&error)) return Failure(error);

    // The whole image is made in memory and written at once. It starts as silence, which is
    // what the header range, an empty slot and a slot without a readable file hold: silence
    // keeps every later slot at its address in the machine's memory map.
    std::vector<std::uint8_t> image(ImageBytes, 0);
    for (int index : SlotsInImageOrder()) {
        const SoundSlot& slot = SlotTable[index];
        const std::string& text = slotTexts[index];
        if (text.empty()) continue;
        std::span<std::uint8_t> range(image.data() + std::size_t{slot.FirstWord} * 2,
                                      std::size_t{slot.EndWord - slot.FirstWord} * 2);
        if (!EncodeSlot(slot, text, programFolder, range) && onSlotOpenFailed) {
            onSlotOpenFailed(slot, text);
        }
    }
    // A failed write shows up in the stream's error state, which the commit checks.
    std::fwrite(image.data(), 1, image.size(), output.Stream());
    if (!output.Commit(&error)) return Failure(error);
    return {};
}

}  // namespace brevik

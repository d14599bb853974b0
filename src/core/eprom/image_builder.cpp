#include "core/eprom/image_builder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

#include "core/eprom/slot_sound.h"
#include "core/io/byte_sink.h"
#include "core/io/byte_source.h"

namespace brevik {

std::vector<std::uint8_t> BuildImageBytes(const SlotSources& sounds, const SlotFailed& onSlotFailed,
                                          const ImageBuildOptions& options) {
    // Each range is written exactly once: the header range and an empty slot as silence,
    // every other slot by EncodeSlotSound (silence too when its sound cannot be read), so no
    // byte is cleared before it is filled. Silence keeps every later slot at its address in
    // the machine's memory map.
    std::vector<std::uint8_t> image(ImageBytes);
    std::fill_n(image.begin(), std::size_t{HeaderWords} * 2, std::uint8_t{0});
    for (int index : SlotsInImageOrder()) {
        const auto i = static_cast<std::size_t>(index);
        const SoundSlot& slot = SlotTable[i];
        std::span<std::uint8_t> range(image.data() + std::size_t{slot.FirstWord} * 2,
                                      std::size_t{slot.EndWord - slot.FirstWord} * 2);
        if (!sounds[i]) {
            std::fill(range.begin(), range.end(), std::uint8_t{0});
        } else if (Result<SlotSound> encoded = EncodeSlotSound(*sounds[i], range, options.encode);
                   !encoded) {
            if (onSlotFailed) onSlotFailed(index, encoded.error());
        } else if (encoded->longer && options.onCut) {
            options.onCut(index, *encoded);
        }
    }
    return image;
}

InputPaths SlotFilePaths(const SlotTexts& slotTexts, const std::string& programFolder) {
    InputPaths paths;
    for (const std::string& text : slotTexts) {
        if (!text.empty()) paths.push_back(ResolveSlotPath(text, programFolder));
    }
    return paths;
}

Status WriteEpromImage(ByteSink& out, const SlotTexts& slotTexts, const std::string& programFolder,
                       const SlotFailed& onSlotFailed, const ImageBuildOptions& options) {
    // A file output refuses to replace one of the sounds here, before any is read.
    if (Status opened = out.Open(); !opened) return opened;
    std::array<std::unique_ptr<FileSource>, SlotCount> files;
    std::array<std::string, SlotCount> openFailures;
    SlotSources sounds{};
    for (std::size_t i = 0; i < SlotCount; ++i) {
        if (slotTexts[i].empty()) continue;
        files[i] = std::make_unique<FileSource>();
        if (Status opened = OpenSlotFile(*files[i], slotTexts[i], programFolder); !opened) {
            openFailures[i] = opened.error();
            files[i].reset();
            continue;
        }
        files[i]->Unbuffered();
        sounds[i] = files[i].get();
    }
    std::array<std::string, SlotCount> failures;
    const std::vector<std::uint8_t> image = BuildImageBytes(
        sounds,
        [&](int index, const std::string& why) { failures[static_cast<std::size_t>(index)] = why; },
        options);
    // Reported in image order, as the slots are read.
    for (int index : SlotsInImageOrder()) {
        const auto i = static_cast<std::size_t>(index);
        const std::string& why = openFailures[i].empty() ? failures[i] : openFailures[i];
        if (!why.empty() && onSlotFailed) onSlotFailed(static_cast<int>(i), why);
    }
    if (Status written = out.Write(image); !written) return written;
    return out.Commit();
}

Status BuildEpromImage(const std::string& imagePath, const SlotTexts& slotTexts,
                       const std::string& programFolder, const SlotFailed& onSlotFailed,
                       const InputPaths& moreInputs, const ImageBuildOptions& options) {
    InputPaths inputs = moreInputs;
    for (std::string& path : SlotFilePaths(slotTexts, programFolder)) {
        inputs.push_back(std::move(path));
    }
    FileSink out(imagePath, std::move(inputs));
    return WriteEpromImage(out, slotTexts, programFolder, onSlotFailed, options);
}

std::vector<std::uint8_t> BuildImageFromFiles(const SlotTexts& slotTexts,
                                              const std::string& programFolder,
                                              const SlotFailed& onSlotFailed,
                                              const ImageBuildOptions& options) {
    MemorySink out;
    // Nothing in memory fails: every slot that cannot be read is reported and silent.
    (void)WriteEpromImage(out, slotTexts, programFolder, onSlotFailed, options);
    return out.Take();
}

}  // namespace brevik

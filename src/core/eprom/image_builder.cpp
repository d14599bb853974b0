#include "core/eprom/image_builder.h"

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/audio/word_io.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"

#include <utility>

namespace brevik {

namespace {

void WriteSilence(std::FILE* out, std::uint32_t words) {
    for (std::uint32_t i = 0; i < words; ++i) WriteWord(out, 0, true);
}

// The file a slot text leads to: the path itself, or else the name in the program folder.
std::string SlotSoundPath(const std::string& slotText, const std::string& programFolder) {
    return PathExists(slotText) ? slotText : programFolder + slotText;
}

}  // namespace

int OpenSlotSound(const SoundSlot& slot, const std::string& slotText,
                  const std::string& programFolder, InputFile& soundInput,
                  const SlotOpenFailed& onFailed) {
    std::string path = SlotSoundPath(slotText, programFolder);
    if (!soundInput.Open(path, nullptr)) {
        if (onFailed) onFailed(slot, slotText);
        return 1;
    }
    std::uint8_t skipped = 0;
    for (std::uint32_t i = 0; i < kWavHeaderBytes; ++i) {
        if (ReadByte(soundInput.Stream(), skipped) != 0) break;
    }
    return 0;
}

void EncodeNextSample(std::FILE* soundInput, std::FILE* imageOutput) {
    std::uint16_t word = 0;
    std::uint16_t code = 0;
    if (ReadWord(soundInput, word, true) == 1) {
        code = OffsetToCode(PcmToOffset(static_cast<std::int16_t>(word)));
    }
    // A failed write shows up in the stream's error state, which the commit checks.
    WriteWord(imageOutput, code, true);
}

int BuildEpromImage(const std::string& imagePath, const SlotTexts& slotTexts,
                    const std::string& programFolder, const SlotOpenFailed& onSlotOpenFailed,
                    std::string* error, const InputPaths& moreInputs) {
    InputPaths inputs = moreInputs;
    for (const std::string& text : slotTexts) {
        if (!text.empty()) inputs.push_back(SlotSoundPath(text, programFolder));
    }
    AtomicFile image(imagePath, std::move(inputs));
    if (!image.Open(error)) return 1;
    std::FILE* out = image.Stream();

    WriteSilence(out, HeaderWords);
    for (int index : SlotsInImageOrder()) {
        const SoundSlot& slot = SlotTable[index];
        const std::uint32_t words = slot.EndWord - slot.FirstWord;
        const std::string& text = slotTexts[index];
        InputFile sound;
        if (text.empty() ||
            OpenSlotSound(slot, text, programFolder, sound, onSlotOpenFailed) != 0) {
            // Silence keeps every later slot at its address in the machine's memory map.
            WriteSilence(out, words);
            continue;
        }
        for (std::uint32_t i = 0; i < words; ++i) EncodeNextSample(sound.Stream(), out);
    }
    return image.Commit(error) ? 0 : 1;
}

}  // namespace brevik

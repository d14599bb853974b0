#include "core/eprom/slot_analysis.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/audio/word_io.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/input_file.h"
#include "core/eprom/image_builder.h"
#include "core/audio/sound_check.h"

namespace brevik {

std::vector<std::uint16_t> EncodeSlotSound(const SoundSlot& slot, const std::string& slotText,
                                           const std::string& programFolder, bool* opened,
                                           std::uint32_t* samplesTaken) {
    const std::uint32_t words = slot.EndWord - slot.FirstWord;
    std::vector<std::uint16_t> codes(words, 0);
    if (opened) *opened = false;
    if (samplesTaken) *samplesTaken = 0;
    InputFile sound;
    if (slotText.empty() || OpenSlotSound(slot, slotText, programFolder, sound, nullptr) != 0) {
        return codes;
    }
    if (opened) *opened = true;
    std::uint32_t taken = 0;
    std::uint16_t word = 0;
    while (taken < words && ReadWord(sound.Stream(), word, true) == 1) {
        codes[taken++] = OffsetToCode(PcmToOffset(static_cast<std::int16_t>(word)));
    }
    if (samplesTaken) *samplesTaken = taken;
    return codes;
}

namespace {

std::uint32_t Le16(const std::array<std::uint8_t, 44>& h, int at) {
    return static_cast<std::uint32_t>(h[at] | (h[at + 1] << 8));
}

// True when any of the first `count` samples after the header is at full scale.
bool Clips(const SoundSlot& slot, const std::string& text, const std::string& programFolder,
           std::uint32_t count) {
    InputFile sound;
    if (OpenSlotSound(slot, text, programFolder, sound, nullptr) != 0) return false;
    std::uint16_t word = 0;
    for (std::uint32_t i = 0; i < count && ReadWord(sound.Stream(), word, true) == 1; ++i) {
        auto s = static_cast<std::int16_t>(word);
        if (s >= 32767 || s <= -32767) return true;
    }
    return false;
}

}  // namespace

SlotReport AnalyzeSlot(const SoundSlot& slot, const std::string& slotText,
                       const std::string& programFolder) {
    SlotReport r;
    r.empty = slotText.empty();
    if (r.empty) return r;
    bool opened = false;
    std::vector<std::uint16_t> codes =
        EncodeSlotSound(slot, slotText, programFolder, &opened, &r.samplesTaken);
    if (!opened) {
        r.missing = true;
        return r;
    }
    std::string path = PathExists(slotText) ? slotText : programFolder + slotText;
    SoundHeaderCheck check = CheckSoundHeader(path, slot.CapacityBytes);
    const auto& h = check.header;
    for (SoundNote note : check.notes) {
        if (note == SoundNote::NotMonoPcm) r.notMono16BitPcm = true;
        if (note == SoundNote::RateNot31250) r.not31250Hz = true;
        if (note == SoundNote::TooLong) r.tooLong = true;
        if (note == SoundNote::Metadata) r.metadataFirst = true;
    }
    if (Le16(h, 34) != 16) r.notMono16BitPcm = true;
    // The builder takes everything after byte 44 as samples: a chunk between the format and
    // the data (or a longer format chunk) is heard as a click before the sound.
    bool plainLayout = std::memcmp(&h[12], "fmt ", 4) == 0 && Le16(h, 16) == 16 &&
                       Le16(h, 18) == 0 && std::memcmp(&h[36], "data", 4) == 0;
    if (!plainLayout) r.metadataFirst = true;
    std::uint64_t fileSize = FileSizeOf(path);
    if (fileSize > kWavHeaderBytes && (fileSize - kWavHeaderBytes) / 2 > codes.size()) r.tooLong = true;
    r.clipping = Clips(slot, slotText, programFolder, r.samplesTaken);

    r.heard.resize(r.samplesTaken);
    int peak = 0;
    for (std::uint32_t i = 0; i < r.samplesTaken; ++i) {
        r.heard[i] = OffsetToPcm(CodeToOffset(codes[i]));
        peak = std::max(peak, std::abs(static_cast<int>(r.heard[i])));
    }
    if (peak > 0) r.peakDbfs = 20.0 * std::log10(peak / 32768.0);
    r.usedPercent = static_cast<int>(std::uint64_t{r.samplesTaken} * 200 / slot.CapacityBytes);
    return r;
}

std::vector<std::string> ReportMarks(const SlotReport& r) {
    std::vector<std::string> marks;
    if (r.missing) marks.push_back("missing file");
    if (r.notMono16BitPcm) marks.push_back("not mono 16-bit PCM");
    if (r.not31250Hz) marks.push_back("not 31250 Hz");
    if (r.tooLong) marks.push_back("longer than the slot");
    if (r.metadataFirst) marks.push_back("metadata before the samples");
    if (r.clipping) marks.push_back("clipping");
    return marks;
}

bool WriteHeardSound(const SlotReport& report, const std::string& wavPath, std::string* error) {
    AtomicFile out(wavPath, {});  // made from the report in memory
    if (!out.Open(error)) return false;
    bool ok = WriteWavHeader44(out.Stream(), kSlotSampleRate,
                               static_cast<std::uint32_t>(report.heard.size() * 2)) == 0;
    for (std::size_t i = 0; ok && i < report.heard.size(); ++i) {
        ok = WriteWord(out.Stream(), static_cast<std::uint16_t>(report.heard[i]), true) == 0;
    }
    if (!ok) {
        if (error) *error = "Could not write " + wavPath + ": " + ErrorText(errno);
        return false;
    }
    return out.Commit(error);
}

}  // namespace brevik

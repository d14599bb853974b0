/*
 * Runs a slot's sound through the same encoder the image builder uses, into a scratch buffer the
 * size of the slot, then decodes the written codes back to what the machine will play. The
 * encoder's header notes, bit depth, layout and cut-off flag become the report's marks, and the
 * decoded samples give its peak and fill. ReportMarkCodes turns those flags into codes in enum
 * order, and ReportMarkText or ReportMarkName gives each code its words.
 */
#include "core/eprom/slot_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "core/audio/sample_code.h"
#include "core/audio/sound_check.h"
#include "core/eprom/slot_sound.h"

namespace brevik {

namespace {

// Both AnalyzeSlot overloads differ only in the encode callback, which fills the range and reports
// what it took.
SlotReport Analyze(const SoundSlot& slot,
                   const std::function<Result<SlotSound>(std::span<std::uint8_t>)>& encode) {
    SlotReport r;
    r.empty = false;
    // Zero-filled, two bytes per word from FirstWord up to EndWord, so the encoder writes into a
    // copy of the slot as large as the image gives it.
    std::vector<std::uint8_t> range(std::size_t{slot.EndWord - slot.FirstWord} * 2);
    Result<SlotSound> sound = encode(range);
    // A failed encode still reports a named file (empty stays false), only as missing, with the
    // encoder's reason.
    if (!sound) {
        r.missing = true;
        r.missingWhy = sound.error();
        return r;
    }
    for (SoundNote note : SoundNotes(sound->header, slot.CapacityBytes)) {
        if (note == SoundNote::NotMonoPcm) r.notMono16BitPcm = true;
        if (note == SoundNote::RateNot31250) r.not31250Hz = true;
        if (note == SoundNote::Metadata) r.metadataFirst = true;
    }
    if (sound->header.bitsPerSample != 16) r.notMono16BitPcm = true;
    // The builder takes everything after byte 44 as samples: a chunk between the format and
    // the data (or a longer format chunk) is heard as a click before the sound.
    if (!sound->header.plainLayout) r.metadataFirst = true;
    // Longer by the bytes the file really has, not by the size its header claims: a size
    // field that lies (or holds something else, as an extensible header's does) cuts nothing.
    if (sound->longer) r.tooLong = true;
    r.clipping = sound->clipping;
    r.samplesTaken = sound->samplesTaken;

    r.heard.resize(r.samplesTaken);
    int peak = 0;
    for (std::uint32_t i = 0; i < r.samplesTaken; ++i) {
        // Codes are read little-endian from the range's start, one per sample taken.
        auto code = static_cast<std::uint16_t>(range[2 * i] | (range[2 * i + 1] << 8));
        r.heard[i] = DecodeSample(code);
        // std::abs of -32768 as an int is 32768, so a full-scale negative sample peaks at exactly
        // 0 dBFS.
        peak = std::max(peak, std::abs(static_cast<int>(r.heard[i])));
    }
    // A peak of 0 keeps kSilentPeakDbfs; a peak of 16384 gives 20 * log10(0.5), about -6.02 dBFS.
    if (peak > 0) r.peakDbfs = 20.0 * std::log10(peak / 32768.0);
    // Two bytes per sample, so samples * 200 / bytes is the percent of bytes used: 17,920 samples
    // in a 71,680-byte slot give 50.
    r.usedPercent = static_cast<int>(std::uint64_t{r.samplesTaken} * 200 / slot.CapacityBytes);
    return r;
}

}  // namespace

SlotReport AnalyzeSlot(const SoundSlot& slot, const std::string& slotText,
                       const std::string& programFolder, SampleEncoding encoding) {
    // No file named: the default report, with empty left true.
    if (slotText.empty()) return {};
    return Analyze(slot, [&](std::span<std::uint8_t> range) {
        return EncodeSlot(slotText, programFolder, range, {.encoding = encoding});
    });
}

SlotReport AnalyzeSlot(const SoundSlot& slot, ByteSource& sound, SampleEncoding encoding) {
    return Analyze(slot, [&](std::span<std::uint8_t> range) {
        return EncodeSlotSound(sound, range, {.encoding = encoding});
    });
}

// One code per flag set, in the enum's order, so a face and ReportMarks list them alike.
std::vector<ReportMark> ReportMarkCodes(const SlotReport& r) {
    std::vector<ReportMark> marks;
    if (r.missing) marks.push_back(ReportMark::MissingFile);
    if (r.notMono16BitPcm) marks.push_back(ReportMark::NotMono16BitPcm);
    if (r.not31250Hz) marks.push_back(ReportMark::Not31250Hz);
    if (r.tooLong) marks.push_back(ReportMark::LongerThanSlot);
    if (r.metadataFirst) marks.push_back(ReportMark::MetadataFirst);
    if (r.clipping) marks.push_back(ReportMark::Clipping);
    return marks;
}

// Clipping, and any value outside the enum, fall to the words after the switch.
std::string ReportMarkText(ReportMark mark) {
    switch (mark) {
        case ReportMark::MissingFile:
            return "missing file";
        case ReportMark::NotMono16BitPcm:
            return "not mono 16-bit PCM";
        case ReportMark::Not31250Hz:
            return "not 31250 Hz";
        case ReportMark::LongerThanSlot:
            return "longer than the slot";
        case ReportMark::MetadataFirst:
            return "metadata before the samples";
        case ReportMark::Clipping:
            break;
    }
    return "clipping";
}

std::string ReportMarkName(ReportMark mark) {
    switch (mark) {
        case ReportMark::MissingFile:
            return "missing-file";
        case ReportMark::NotMono16BitPcm:
            return "not-mono-16-bit-pcm";
        case ReportMark::Not31250Hz:
            return "not-31250-hz";
        case ReportMark::LongerThanSlot:
            return "longer-than-slot";
        case ReportMark::MetadataFirst:
            return "metadata-first";
        case ReportMark::Clipping:
            break;
    }
    return "clipping";
}

std::vector<std::string> ReportMarks(const SlotReport& r) {
    std::vector<std::string> marks;
    for (ReportMark mark : ReportMarkCodes(r)) marks.push_back(ReportMarkText(mark));
    return marks;
}

}  // namespace brevik

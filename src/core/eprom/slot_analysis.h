#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/sample_encoding.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"

namespace brevik {

// The peak of silence. The quietest sound the machine plays, one step of 16 bits, peaks near
// -90 dBFS, so any peak at or below this is silence.
inline constexpr double kSilentPeakDbfs = -200.0;
inline bool IsSilentPeak(double peakDbfs) {
    return peakDbfs <= kSilentPeakDbfs;
}

// One slot as it will sound on the machine, and what will sound wrong.
struct SlotReport {
    bool empty = true;       // no file named
    bool missing = false;    // a file is named but cannot be opened or read
    std::string missingWhy;  // then why, naming the file
    bool notMono16BitPcm = false;
    bool not31250Hz = false;
    bool tooLong = false;        // more samples than the slot holds: the end is cut off
    bool metadataFirst = false;  // something other than the samples follows the format chunk
    bool clipping = false;       // samples at full scale
    std::uint32_t samplesTaken = 0;
    int usedPercent = 0;                // of the slot's capacity
    double peakDbfs = kSilentPeakDbfs;  // of what the machine plays
    std::vector<std::int16_t> heard;    // the sound as the machine plays it (decoded codes)
};

// The slot's sound as the image builder encodes it (EncodeSlot, the file opened once), decoded
// again, and what its header and length say will sound wrong.
SlotReport AnalyzeSlot(const SoundSlot& slot, const std::string& slotText,
                       const std::string& programFolder,
                       SampleEncoding encoding = kDefaultEncoding);
// The same for a sound from any source.
SlotReport AnalyzeSlot(const SoundSlot& slot, ByteSource& sound,
                       SampleEncoding encoding = kDefaultEncoding);

// What will sound wrong in a slot, one code per mark, for a face to decide on without reading
// the mark's words.
enum class ReportMark {
    MissingFile,
    NotMono16BitPcm,
    Not31250Hz,
    LongerThanSlot,
    MetadataFirst,
    Clipping,
};

// The marks of a report in a fixed order (the order of the enum).
std::vector<ReportMark> ReportMarkCodes(const SlotReport& report);
// A mark as short words: "missing file", "not mono 16-bit PCM", "not 31250 Hz", "longer than
// the slot", "metadata before the samples", "clipping".
std::string ReportMarkText(ReportMark mark);
// A mark as a name for data another program reads: "missing-file", "not-mono-16-bit-pcm",
// "not-31250-hz", "longer-than-slot", "metadata-first", "clipping".
std::string ReportMarkName(ReportMark mark);

// The marks of a report as their short words, in the same order.
std::vector<std::string> ReportMarks(const SlotReport& report);

}  // namespace brevik

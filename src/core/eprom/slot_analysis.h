#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/eprom/slot_table.h"

namespace brevik {

// The sample codes the image holds for one slot: the whole range, exactly as the image
// builder writes it (silence after the sound, and all silence when the file cannot be
// opened). `opened` tells whether the sound file could be read; `samplesTaken` how many of
// its samples went into the range.
std::vector<std::uint16_t> EncodeSlotSound(const SoundSlot& slot, const std::string& slotText,
                                           const std::string& programFolder, bool* opened,
                                           std::uint32_t* samplesTaken);

// One slot as it will sound on the machine, and what will sound wrong.
struct SlotReport {
    bool empty = true;          // no file named
    bool missing = false;       // a file is named but cannot be opened
    bool notMono16BitPcm = false;
    bool not31250Hz = false;
    bool tooLong = false;       // more samples than the slot holds: the end is cut off
    bool metadataFirst = false; // something other than the samples follows the format chunk
    bool clipping = false;      // samples at full scale
    std::uint32_t samplesTaken = 0;
    int usedPercent = 0;        // of the slot's capacity
    double peakDbfs = -200.0;   // of what the machine plays; -200 for silence
    std::vector<std::int16_t> heard;  // the sound as the machine plays it (decoded codes)
};

SlotReport AnalyzeSlot(const SoundSlot& slot, const std::string& slotText,
                       const std::string& programFolder);

// The marks of a report as short words ("missing", "not 31250 Hz", ...), in a fixed order.
std::vector<std::string> ReportMarks(const SlotReport& report);

// Writes what the machine plays for a slot as a 31250 Hz WAV file; false with `error`.
bool WriteHeardSound(const SlotReport& report, const std::string& wavPath, std::string* error);

}  // namespace brevik

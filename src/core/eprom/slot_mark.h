#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/wav_chunks.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"

namespace brevik {

// What a slot's sound really is, from its chunks rather than from the first 44 bytes the
// sound check reads: what the machine would play wrong, and how long its samples really are.
struct SlotMark {
    bool missing = false;       // a file is named, but none can be read there
    bool playsAsNoise = false;  // not 16-bit mono PCM, or no WAV file at all
    // Not 16-bit mono PCM either, but nothing follows the 44 bytes the image builder skips (a
    // file cut short in its header): the slot stays silent.
    bool noSamples = false;
    bool longer = false;  // the data chunk holds more than the slot
    WavChunks chunks;
    std::uint32_t capacityBytes = 0;

    // True when there is something to say.
    bool any() const { return missing || noSamples || playsAsNoise || longer; }
    // True when a prepared copy of the sound mends what the mark says.
    bool preparable() const { return !missing && (playsAsNoise || longer); }
};

// What a mark says, one code each, for a face to decide on without reading the words.
enum class SlotMarkCode { Missing, NoSamples, PlaysAsNoise, Longer };

// The codes of a mark in the order its row says them: a missing file or one with no samples
// says only that; else plays as noise, then longer. Empty when there is nothing to say.
std::vector<SlotMarkCode> SlotMarkCodes(const SlotMark& mark);
// A code's short words: "missing file", "no samples: silent", "not a slot sound: plays as
// noise", "longer than the slot".
std::string SlotMarkCodeText(SlotMarkCode code);

// The mark of a sound for a slot of capacityBytes. Fails only when a read fails.
Result<SlotMark> MarkSlotSound(ByteSource& sound, std::uint32_t capacityBytes);

// The mark of the file a slot's text names (found as the image builder finds it): nothing for an
// empty text, nor for a device or pipe, which is not read here. Reads a few chunk headers only,
// so it is cheap enough for every change of the text.
SlotMark MarkSlotFile(const SoundSlot& slot, const std::string& slotText,
                      const std::string& programFolder);

// The mark as a slot row shows it, short: "not a slot sound: plays as noise", "longer than the
// slot: ...", "no samples: silent", "missing file"; empty when there is nothing to say.
std::string SlotMarkText(const SlotMark& mark);

// The mark in full, for a tool tip: the form of the samples and the real length against the
// slot. Empty when there is nothing to say.
std::string SlotMarkDetail(const SlotMark& mark);

// One line on the real data against the slot, whatever it holds: "data chunk: 529,200 bytes, slot
// holds 71,680: longer than the slot", "...: fits".
std::string DataChunkLine(const SlotMark& mark);

// 529200 as "529,200".
std::string GroupedNumber(std::uint64_t n);

}  // namespace brevik

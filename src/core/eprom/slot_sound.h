#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/audio/sound_check.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// The file a slot's text names. A path at which nothing exists is looked up again in the
// program folder (programFolder ends with a separator), so a bare name or a path relative to
// the program finds sounds kept beside it. An absolute path that does not exist stays one
// that does not exist.
std::string ResolveSlotPath(const std::string& slotText, const std::string& programFolder);

// What a slot's sound file gave while its range was encoded.
struct SlotSound {
    SoundHeader header;              // its first 44 bytes, which are never played
    std::uint32_t samplesTaken = 0;  // whole samples after byte 44 that went into the range
    bool longer = false;             // at least one more whole sample follows: the end is cut off
    bool clipping = false;           // a sample taken is at full scale
};

// Encodes one slot's sound into its range of the image, exactly as the machine will play it.
// `range` is the slot's 2 * (EndWord - FirstWord) bytes, every one of which is written: it receives
// the sample code of PCM sample k of the file (counted from byte 44, whatever the header says) at
// word k, low byte first, for every whole sample that fits, and silence (0) after the sound; a last
// odd byte is dropped. The file is opened once and read in one block up to the slot's end, so a
// huge file costs no more than the slot and a pipe is read once. When the file cannot be opened or
// a read fails, the whole range is silence and the failure names the file. An empty slot text is
// the caller's case (a slot without a sound, which no one is told of).
Result<SlotSound> EncodeSlot(const std::string& slotText, const std::string& programFolder,
                             std::span<std::uint8_t> range);

// EncodeSlot for a slot text already turned into a path by ResolveSlotPath.
Result<SlotSound> EncodeSlotFile(const std::string& path, std::span<std::uint8_t> range);

// EncodeSlot for a sound from any source.
Result<SlotSound> EncodeSlotSound(ByteSource& sound, std::span<std::uint8_t> range);

}  // namespace brevik

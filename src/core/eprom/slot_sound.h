#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/audio/sample_encoding.h"
#include "core/audio/sound_check.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// The file a slot's text names. A relative path at which nothing exists is looked up again in
// the program folder (programFolder ends with a separator), so a bare name or a path relative to
// the program finds sounds kept beside it. A path from a root or a drive stays as it is, found
// or not.
std::string ResolveSlotPath(const std::string& slotText, const std::string& programFolder);

// Opens the file a slot's text names, as ResolveSlotPath finds it. A file found nowhere is
// named as the project writes it, and a relative one also as it was looked for beside the
// program.
Status OpenSlotFile(FileSource& file, const std::string& slotText,
                    const std::string& programFolder);

// What a slot's sound file gave while its range was encoded.
struct SlotSound {
    SoundHeader header;              // its first 44 bytes, which are never played
    std::uint32_t samplesTaken = 0;  // whole samples after byte 44 that went into the range
    bool longer = false;             // at least one more whole sample follows: the end is cut off
    bool clipping = false;           // a sample taken is at full scale
    // Whole samples after byte 44 in the whole file, where its size is known before reading
    // (not for a pipe): how long the sound is that a cut shortens.
    std::optional<std::uint64_t> soundSamples;
    bool faded = false;  // cut, and faded out over its last kCutFadeSamples as it was encoded
};

// How a slot's sound becomes its range.
struct SlotEncodeOptions {
    SampleEncoding encoding = kDefaultEncoding;
    // A sound longer than its slot ends with a fade over its last kCutFadeSamples instead of a
    // jump to silence (which clicks). Changes the bytes, so never the default.
    bool fadeCut = false;
};

// The fade before a cut: 5 ms at 31250 Hz, as a prepared sound fitted to a slot has.
inline constexpr std::uint32_t kCutFadeSamples = 156;

// "SD1: cut at 0.29 s of 1.83 s (the slot holds 0.29 s)": what a cut takes from a slot's
// sound (slot in screen order). Without the whole length (a pipe), "of ..." is left out.
std::string SlotCutText(int slot, const SlotSound& sound);

// Encodes one slot's sound into its range of the image, exactly as the machine will play it.
// `range` is the slot's 2 * (EndWord - FirstWord) bytes, every one of which is written: it receives
// the sample code of PCM sample k of the file (counted from byte 44, whatever the header says) at
// word k, low byte first, for every whole sample that fits, and silence (0) after the sound; a last
// odd byte is dropped. The file is opened once and read in one block up to the slot's end, so a
// huge file costs no more than the slot and a pipe is read once. When the file cannot be opened or
// a read fails, the whole range is silence and the failure names the file. An empty slot text is
// the caller's case (a slot without a sound, which no one is told of).
Result<SlotSound> EncodeSlot(const std::string& slotText, const std::string& programFolder,
                             std::span<std::uint8_t> range, const SlotEncodeOptions& options = {});

// EncodeSlot for a slot text already turned into a path by ResolveSlotPath.
Result<SlotSound> EncodeSlotFile(const std::string& path, std::span<std::uint8_t> range,
                                 const SlotEncodeOptions& options = {});

// EncodeSlot for a sound from any source.
Result<SlotSound> EncodeSlotSound(ByteSource& sound, std::span<std::uint8_t> range,
                                  const SlotEncodeOptions& options = {});

}  // namespace brevik

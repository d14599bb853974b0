#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/io/byte_source.h"

namespace brevik {

// Size in bytes of the file at path, 0 when there is none (missing, or a folder). 64-bit, so
// a file of 4 GiB or more never shows as small. A relative path is taken from the current folder.
std::uint64_t FileSizeOf(const std::string& path);

// A slot's fill gauge: min(100, floor(size * 100 / capacity)), exact for every size.
int GaugePercent(std::uint64_t fileSize, std::uint32_t capacityBytes);

// What the header of a chosen sound file says about it, in the order the user is told.
enum class SoundNote {
    NotMonoPcm,    // format tag or channel count is not 1: a question
    RateNot31250,  // a note; the file is not resampled
    TooLong,       // data chunk larger than the slot: a question
    Metadata,      // RIFF size minus data size above 36: a note
};

// The text the user is shown for a note.
const char* SoundNoteText(SoundNote note);

// The fields of a WAV file's first 44 bytes, read as the plain header Brevik writes. Bytes
// past the end of a shorter file read as 0xFF. The chunks are not walked: offset 40 is taken
// as the data size.
struct SoundHeader {
    std::uint32_t riffSize = 0;
    std::uint32_t formatChunkSize = 0;
    std::uint32_t formatTag = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint32_t dataSize = 0;
    // "fmt " at byte 12 with 16 bytes, "data" at byte 36: the samples start at byte 44. Only
    // then does the image builder, which takes everything after byte 44 as samples, play the
    // sound and nothing else.
    bool plainLayout = false;
};

SoundHeader ParseSoundHeader(const std::array<std::uint8_t, 44>& bytes);

// What the user must be told about a sound with this header for a slot of capacityBytes.
std::vector<SoundNote> SoundNotes(const SoundHeader& header, std::uint32_t capacityBytes);

struct SoundHeaderCheck {
    bool opened = false;  // false: the file could not be opened, or its header not read
    std::string error;    // then why, naming the file
    SoundHeader header;
    std::vector<SoundNote> notes;  // in order
};

// Reads the first 44 bytes of path as a WAV header and lists what the user must be told for a
// slot of capacityBytes.
SoundHeaderCheck CheckSoundHeader(const std::string& path, std::uint32_t capacityBytes);
// The same for a sound from any source.
SoundHeaderCheck CheckSoundHeader(ByteSource& sound, std::uint32_t capacityBytes);

// Whether a sound can go into a slot as it is. Two questions, one built on the other:
//
// True for a sound whose samples the machine plays at their own pitch: 16-bit mono PCM at
// 31250 Hz. It may still be longer than the slot or carry metadata, which the slot's marks
// and notes tell; the page takes such a sound byte for byte, as brevik-cli build does.
bool IsPlayableAsIs(const SoundHeaderCheck& check);
// True for a sound with nothing to prepare and nothing to tell: playable as it is, a WAV file
// by its name (`.wav`, any case), with the plain header, not longer than the slot. A sound
// dropped on a slot of the desktop program is prepared unless it is ready.
bool IsReadySlotSound(const std::string& name, const SoundHeaderCheck& check);

// The samples of a whole file in exactly the form a prepared sound has: the plain 44-byte
// header of 16-bit mono PCM at 31250 Hz, and samples to the end of the file, as many as the
// header says. Nothing for any other file, which must be prepared first.
std::optional<std::vector<std::int16_t>> PreparedFormSamples(std::span<const std::uint8_t> file);

}  // namespace brevik

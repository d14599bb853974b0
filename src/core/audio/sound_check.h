#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

struct SoundHeaderCheck {
    bool opened = false;          // false: the file could not be opened for reading
    std::array<std::uint8_t, 44> header{};  // bytes past the end of a short file are 0xFF
    std::vector<SoundNote> notes;  // in order
};

// Reads the first 44 bytes of path as a WAV header and lists what the user must be told for a
// slot of capacityBytes. The chunks are not walked: offset 40 is taken as the data size.
SoundHeaderCheck CheckSoundHeader(const std::string& path, std::uint32_t capacityBytes);

}  // namespace brevik

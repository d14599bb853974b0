#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brevik {

// Bytes of a file from `at`: the parts of a file the browser has read so far.
struct FileWindow {
    std::uint64_t at = 0;
    std::span<const std::uint8_t> bytes;
};

// How long a sound file plays, judged from its headers alone, before anything is decoded:
// WAV and AIFF by their chunks, FLAC by its stream information, Ogg Opus and Ogg Vorbis by the
// granule position of the last page, MP3 by the Xing, Info or VBRI header of its first frame,
// or else by the bit rate of its frames.
struct SoundDuration {
    enum class Kind {
        known,    // seconds holds it
        unknown,  // no kind of file this reads, or one whose headers do not say
        needs,    // the bytes from needAt are needed (up to kDurationReadBytes): call again
    };
    Kind kind = Kind::unknown;
    std::string format;  // "WAV", "AIFF", "FLAC", "Ogg Opus", "Ogg Vorbis", "MP3"
    double seconds = 0;
    std::uint64_t needAt = 0;
};

// How many bytes a caller reads for a window: the start of a file, its end, or what a
// judgement needs.
inline constexpr std::uint64_t kDurationReadBytes = 64 * 1024;

// Judges from the windows of a file of fileSize bytes (its start among them). A WAV header
// that claims more samples than the file holds counts what it holds, as a decoder does.
SoundDuration JudgeSoundDuration(std::span<const FileWindow> windows, std::uint64_t fileSize);

}  // namespace brevik

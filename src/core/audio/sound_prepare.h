#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/prepare_shape.h"
#include "core/status.h"

namespace brevik {

// The longest sound preparation takes: 60 seconds at 31250 Hz, 52 times the longest slot, so
// a long recording can still be cut to a slot, while a header that claims hours (or a rate of
// 1 Hz) is refused before memory is spent on it.
inline constexpr std::uint64_t kMaxPreparedSamples = 60ull * 31250;

// What a preparation did that its user should know.
struct PrepareReport {
    // Samples that were no numbers (NaN, infinite: float files can hold them), made silence.
    std::uint64_t nonFiniteSamples = 0;
    ShapeReport shape;  // the cut to fit and the samples clamped to 16 bits
};

// Reads any sound libsndfile reads (WAV of any depth or float, AIFF, FLAC, Ogg, ...), mixes it
// to mono by averaging the channels, resamples it to 31250 Hz with libsoxr's high quality (and
// by the pitch change's factor in the same pass), applies the other options, and writes a 16-bit
// mono WAV file with the plain 44-byte header, so the slot check has nothing to say about it. The
// output replaces an existing file only when complete and never the input itself. A failure's text
// names the file. Samples that are no numbers (NaN, infinite: float files can hold them) count as
// silence for the peak and are written as silence. What was done (those samples, a cut, clamped
// samples) goes to *report when given.
Status PrepareSound(const std::string& inputPath, const std::string& outputPath,
                    const PrepareOptions& options, PrepareReport* report = nullptr);

// The same up to the samples: the 31250 Hz mono 16-bit samples PrepareSound would write.
Result<std::vector<std::int16_t>> PrepareSamples(const std::string& inputPath,
                                                 const PrepareOptions& options,
                                                 PrepareReport* report = nullptr);

struct SoundLibraries;

// The reading step of PrepareSamples with the libraries given: the whole sound as mono floats
// at 31250 Hz (full scale 1.0), pitched by `pitchSemitones`, read and resampled block by block, so
// only the result is held in memory, and never more than kMaxPreparedSamples of it. Samples that
// are no numbers (NaN, infinite) are taken as silence and counted in `nonFinite`. A read error is a
// failure naming the file, never a shorter sound.
Status ReadMono31250(const SoundLibraries& lib, const std::string& path, std::vector<float>& out,
                     std::uint64_t& nonFinite, double pitchSemitones = 0);

// How long a sound is, in seconds, as its header says (libsndfile reads it); nothing when the
// file cannot be read as a sound or does not say. For showing what a preparation will give.
std::optional<double> SoundSeconds(const std::string& path);

// What a sound file is, as libsndfile reads its header: "FLAC sound, 44100 Hz stereo";
// nothing when it cannot be read as a sound.
std::optional<std::string> SoundFormatText(const std::string& path);

// The file name a prepared sound gets: the source's base name followed by "_31250.wav", or,
// for a sound cut to fit one slot, by that slot's key and "_31250.wav" ("kick_BD1_31250.wav"),
// so one source fitted to two slots gives two files.
std::string PreparedName(const std::string& sourcePath, std::string_view slotKey = {});

}  // namespace brevik

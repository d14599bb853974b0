#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace brevik {

// The lowest peak a sound may be normalised to: far below any drum sound, well above the
// 16-bit noise floor.
inline constexpr double kLowestNormalizeDbfs = -60.0;
// True for a peak level a sound may be normalised to: kLowestNormalizeDbfs to 0 dBFS.
inline bool IsNormalizeLevel(double dbfs) {
    return dbfs <= 0 && dbfs >= kLowestNormalizeDbfs;
}

struct PrepareOptions {
    // Scale so the loudest sample reaches this level (dBFS, at most 0); none keeps the level.
    std::optional<double> normalizeDbfs;  // kLowestNormalizeDbfs to 0
    // Cut to this many bytes of samples (a slot's capacity), fading out over the last few
    // milliseconds so the cut does not click; none keeps the whole sound.
    std::optional<std::uint32_t> fitBytes;
};

// The longest sound preparation takes: 60 seconds at 31250 Hz, 52 times the longest slot, so
// a long recording can still be cut to a slot, while a header that claims hours (or a rate of
// 1 Hz) is refused before memory is spent on it.
inline constexpr std::uint64_t kMaxPreparedSamples = 60ull * 31250;

// The fade-out length of a fitted sound: 5 ms at 31250 Hz.
inline constexpr std::uint32_t kFitFadeSamples = 156;

// Reads any sound libsndfile reads (WAV of any depth or float, AIFF, FLAC, Ogg, ...), mixes it
// to mono by averaging the channels, resamples it to 31250 Hz with libsoxr's high quality,
// applies the options, and writes a 16-bit mono WAV file with the plain 44-byte header, so the
// slot check has nothing to say about it. The output replaces an existing file only when
// complete and never the input itself. A failure's text names the file. Samples that are no
// numbers (NaN, infinite: float files can hold them) count as silence for the peak and are
// written as silence; their number goes to *nonFiniteSamples when given.
Status PrepareSound(const std::string& inputPath, const std::string& outputPath,
                    const PrepareOptions& options, std::uint64_t* nonFiniteSamples = nullptr);

// The same up to the samples: the 31250 Hz mono 16-bit samples PrepareSound would write.
Result<std::vector<std::int16_t>> PrepareSamples(const std::string& inputPath,
                                                 const PrepareOptions& options,
                                                 std::uint64_t* nonFiniteSamples = nullptr);

// The options applied to a sound already mixed to mono and resampled to 31250 Hz (full scale
// is 1.0): cut and faded to fit, raised or lowered to the peak level, then rounded to 16 bits.
// Needs neither libsndfile nor libsoxr, so a build that decodes sounds another way (the web
// page, with the browser's decoder) prepares them the same way.
std::vector<std::int16_t> ShapePreparedSamples(std::vector<float> mono,
                                               const PrepareOptions& options);

struct SoundLibraries;

// The reading step of PrepareSamples with the libraries given: the whole sound as mono floats
// at 31250 Hz (full scale 1.0), read and resampled block by block, so only the result is held
// in memory, and never more than kMaxPreparedSamples of it. Samples that are no numbers (NaN,
// infinite) are taken as silence and counted in `nonFinite`. A read error is a failure naming
// the file, never a shorter sound.
Status ReadMono31250(const SoundLibraries& lib, const std::string& path, std::vector<float>& out,
                     std::uint64_t& nonFinite);

// The file name a prepared sound gets: the source's base name followed by "_31250.wav", or,
// for a sound cut to fit one slot, by that slot's key and "_31250.wav" ("kick_BD1_31250.wav"),
// so one source fitted to two slots gives two files.
std::string PreparedName(const std::string& sourcePath, std::string_view slotKey = {});

}  // namespace brevik

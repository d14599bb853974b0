#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The last steps of preparing a sound for a slot, on samples already decoded: every build
// has them, whichever decoder it reads sounds with.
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

// The fade-out length of a fitted sound: 5 ms at 31250 Hz.
inline constexpr std::uint32_t kFitFadeSamples = 156;

// The options applied to a sound already mixed to mono and resampled to 31250 Hz (full scale
// is 1.0): cut and faded to fit, raised or lowered to the peak level, then rounded to 16 bits.
// Needs neither libsndfile nor libsoxr, so a build that decodes sounds another way (the web
// page, with the browser's decoder) prepares them the same way.
std::vector<std::int16_t> ShapePreparedSamples(std::vector<float> mono,
                                               const PrepareOptions& options);

}  // namespace brevik

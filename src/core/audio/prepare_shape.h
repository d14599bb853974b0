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

// The pitch changes a sound may be prepared with, in semitones: two octaves either way.
inline constexpr double kMaxPitchSemitones = 24.0;
inline bool IsPitchSemitones(double semitones) {
    return semitones >= -kMaxPitchSemitones && semitones <= kMaxPitchSemitones;
}
// How many times faster a sound pitched by `semitones` plays: 2^(semitones / 12). Its length
// is divided by this.
double PitchFactor(double semitones);

struct PrepareOptions {
    // Played at 31250 Hz, the sound sounds this many semitones higher (and is that much
    // shorter) or lower (and longer), as the machine's tuning changes pitch and length
    // together. Done in the resampling, before the fit.
    double pitchSemitones = 0;  // -kMaxPitchSemitones to kMaxPitchSemitones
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

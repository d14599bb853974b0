#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// What shaping did to a sound that its user should know.
struct ShapeReport {
    std::uint64_t samples = 0;      // as prepared, at 31250 Hz
    std::uint64_t fullSamples = 0;  // before the cut to fit; more than samples when cut
    std::uint32_t fadeSamples = 0;  // the fade-out before the cut; 0 when not cut
    // Samples beyond 16 bits, clamped: a source that peaks at 0 dBFS overshoots a little in
    // resampling, a float source may be louder than full scale. Normalising never clamps.
    std::uint64_t clipped = 0;
    double clippedPeakDb = 0;  // the loudest of them, in dB over full scale
    bool Cut() const { return fullSamples > samples; }
};

// The options applied to a sound already mixed to mono and resampled to 31250 Hz (full scale
// is 1.0): cut and faded to fit, raised or lowered to the peak level, then rounded to 16 bits.
// Needs neither libsndfile nor libsoxr, so a build that decodes sounds another way (the web
// page, with the browser's decoder) prepares them the same way. What it did goes to *report
// when given.
std::vector<std::int16_t> ShapePreparedSamples(std::vector<float> mono,
                                               const PrepareOptions& options,
                                               ShapeReport* report = nullptr);

// The clamped samples in words: "9 samples clipped, the loudest 0.4 dB over full scale"; ""
// for none.
std::string ClippedText(const ShapeReport& report);
// The cut in words: "cut to 0.46 s of 3.10 s to fit slot Crs1 (faded out over the last 5 ms)";
// "" when the sound was not cut.
std::string CutText(const ShapeReport& report, std::string_view slotKey);

}  // namespace brevik

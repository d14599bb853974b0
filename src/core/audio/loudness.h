#pragma once

#include <cstdint>
#include <span>

#include "core/status.h"

// How loud a slot sound is, as ITU-R BS.1770 / EBU R128 measure it. A drum hit is short, so
// the integrated loudness, gated over seconds, says little about it; what the ear hears at the
// hit is the highest momentary loudness (a 400 ms window).
namespace brevik {

// Silence added before and after a sound before it is measured, so that every 400 ms window
// that holds any of it is measured, the last one too.
inline constexpr double kLoudnessPaddingSeconds = 0.4;
// The momentary loudness is evaluated after every this many samples (8 ms at 31250 Hz).
inline constexpr std::uint32_t kLoudnessStepSamples = 250;

// Stands for the loudness of a silent sound, which has none (minus infinity in LUFS).
inline constexpr double kSilentLufs = -1e9;
inline bool IsSilentLoudness(double lufs) {
    return lufs <= kSilentLufs;
}

// The highest momentary loudness of a 31250 Hz mono sound in LUFS (kSilentLufs for silence),
// padded and stepped as above. Measured with libebur128 where the build has it (loaded the
// first time a sound is measured); elsewhere (the web page, Windows) by MomentaryMaxLufsOwn,
// which agrees with it to a hundredth of a LU.
Result<double> MomentaryMaxLufs(std::span<const std::int16_t> samples);

// The same measure computed here: K-weighting (the two filters of BS.1770, derived for the
// sample rate as libebur128 derives them), the mean square over 400 ms, -0.691 + 10 log10.
double MomentaryMaxLufsOwn(std::span<const std::int16_t> samples);

}  // namespace brevik

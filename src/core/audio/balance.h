#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/status.h"

// Bringing the sounds of a kit to one loudness: a kick and a shaker with the same peak are not
// equally loud, so each sound gets the gain that gives it the kit's loudness (see loudness.h),
// limited so that no sample peaks above kBalancePeakDbfs.
namespace brevik {

// The highest peak a balanced sound may reach, in dBFS.
inline constexpr double kBalancePeakDbfs = -0.3;
// The highest 16-bit sample value at or below that peak.
std::int32_t BalancePeakSample();

// The loudness targets --target accepts, in LUFS.
inline constexpr double kLowestBalanceTarget = -60.0;
inline bool IsBalanceTarget(double lufs) {
    return lufs >= kLowestBalanceTarget && lufs <= 0;
}

struct BalancedSound {
    std::vector<std::int16_t> samples;  // the sound with its gain, rounded to 16 bits
    double loudnessBefore = 0;          // LUFS, or kSilentLufs
    double gainDb = 0;                  // 0 for a silent sound, which is left as it is
    double loudnessAfter = 0;           // LUFS, measured again on the result
    // The target was higher than the sound could reach without passing the peak limit: it was
    // raised as far as the limit allows.
    bool limitedByPeak = false;
};

struct KitBalance {
    double targetLufs = 0;              // the loudness every sound was brought to
    std::vector<BalancedSound> sounds;  // in the order given
};

// Balances 31250 Hz mono sounds. Without a target, the target is the highest loudness every
// sound can reach without passing the peak limit: the sound with the least room ends at that
// limit and no sound is raised past it. With a target, a sound that cannot reach it is raised
// as far as the limit allows and marked. Silent sounds are kept as they are and take no part
// in choosing the target. Fails only when the loudness cannot be measured.
Result<KitBalance> BalanceSounds(const std::vector<std::vector<std::int16_t>>& sounds,
                                 std::optional<double> targetLufs = std::nullopt);

}  // namespace brevik

#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/audio/loudness.h"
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

// A sound whose highest momentary loudness is below this counts as silence: EBU R128's
// absolute gate, below which no part of a programme counts towards its loudness. Raised to the
// kit's level, dither or a stray sample would become noise, and it would pull every other
// sound down; it is copied as it is and takes no part in the level.
inline constexpr double kSilenceFloorLufs = -70.0;

// The most a balance may lower a sound's peaks with its limiter (--limit), in dB.
inline constexpr double kMaxBalanceLimitDb = 12.0;
inline bool IsBalanceLimit(double db) {
    return db >= 0 && db <= kMaxBalanceLimitDb;
}

struct BalancedSound {
    std::vector<std::int16_t> samples;  // the sound with its gain, rounded to 16 bits
    double loudnessBefore = 0;          // LUFS, or kSilentLufs
    double gainDb = 0;                  // 0 for a silent sound, which is left as it is
    double loudnessAfter = 0;           // LUFS, measured again on the result
    double limitingDb = 0;              // the most the peak limiter lowered it (0: not limited)
    // The target was higher than the sound could reach without passing the peak limit (with
    // the limiting allowed): its gain went as far as the limit allows.
    bool limitedByPeak = false;
    // No sound at all, or below kSilenceFloorLufs: copied as it is (gainDb 0, loudnessAfter
    // as loudnessBefore) and no part of the level.
    bool silent = false;
};

// What a meter reads once the kit is balanced, over the sounds that are not silent: every
// message about a balance says these figures rather than the target alone.
struct BalanceSummary {
    std::size_t sounds = 0;            // the sounds that are not silent: those balanced
    std::size_t reached = 0;           // of them, those that reached the target
    double lowestLufs = kSilentLufs;   // the quietest of them after balancing
    double highestLufs = kSilentLufs;  // the loudest (both kSilentLufs when all are silent)
    double SpreadLu() const { return sounds ? highestLufs - lowestLufs : 0; }
    // The spread as the figures shown to tenths give it, so that "-31.9 to -31.8 LUFS" is
    // never said to span 0.0 LU.
    double ShownSpreadLu() const {
        return sounds ? (std::round(highestLufs * 10) - std::round(lowestLufs * 10)) / 10 : 0;
    }
};

struct KitBalance {
    double targetLufs = 0;              // the loudness every sound was to be brought to
    std::vector<BalancedSound> sounds;  // in the order given
    BalanceSummary summary;
};

// Balances 31250 Hz mono sounds. Each sound's loudness is measured over its first
// `heardLengths[i]` samples when given (what a slot holds: the build cuts the rest, so that is
// what the machine plays), else over the whole sound; the gain applies to the whole sound and
// its peak limit to all of it. Without a target, the target is the highest loudness every
// sound can reach without passing the peak limit: the sound with the least room ends at that
// limit and no sound is raised past it. With a target, a sound that cannot reach it gets as
// near as the limit allows and is marked. Silent sounds (below kSilenceFloorLufs) are kept as
// they are and take no part in choosing the target. Fails only when the loudness cannot be
// measured.
//
// With `limitDb` (0 to kMaxBalanceLimitDb), a sound whose peaks keep it from the level may
// reach it through a look-ahead peak limiter that lowers its peaks by at most limitDb; without
// a target the level is then the highest every sound reaches so. The loudness is measured
// again after limiting and a limited sound raised by what the limiter took. A sound that needs
// no limiting gets exactly the samples it gets with limitDb 0.
Result<KitBalance> BalanceSounds(const std::vector<std::vector<std::int16_t>>& sounds,
                                 std::optional<double> targetLufs = std::nullopt,
                                 const std::vector<std::size_t>& heardLengths = {},
                                 double limitDb = 0);

// The same in steps, so that a kit need not be held in memory whole: measure every sound
// (MeasureForBalance), choose the level they are brought to (BalanceLevel), then bring each
// sound to it (BalanceSound) and sum up (SummaryOfBalance). BalanceSounds is these steps over
// sounds in memory; done in turn they give the same samples and figures.
struct SoundLevel {
    double loudness = kSilentLufs;  // LUFS over the part that is heard, or kSilentLufs
    std::int32_t peak = 0;          // the largest sample magnitude of the whole sound
    bool silent = true;             // no sound at all, or below kSilenceFloorLufs
    // Without a target and with limiting: what the sound reaches through the whole limit.
    double loudestLimited = kSilentLufs;
};
// `heardLength` is how much of the sound is heard (more than it holds: all of it).
Result<SoundLevel> MeasureForBalance(std::span<const std::int16_t> samples, std::size_t heardLength,
                                     std::optional<double> targetLufs, double limitDb);
// The target, or the highest level every sound that is not silent reaches (kSilentLufs when
// all are silent).
double BalanceLevel(const std::vector<SoundLevel>& levels, std::optional<double> targetLufs,
                    double limitDb);
Result<BalancedSound> BalanceSound(std::span<const std::int16_t> samples, std::size_t heardLength,
                                   const SoundLevel& level, double levelLufs, double limitDb);
// What a meter reads over the balanced sounds (their samples are not looked at).
BalanceSummary SummaryOfBalance(const std::vector<BalancedSound>& sounds);

}  // namespace brevik

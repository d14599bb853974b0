#include "core/audio/balance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include "core/audio/loudness.h"
#include "core/audio/peak_limiter.h"

namespace brevik {

std::int32_t BalancePeakSample() {
    return static_cast<std::int32_t>(std::floor(32768.0 * std::pow(10.0, kBalancePeakDbfs / 20.0)));
}

namespace {

// How far below the target a sound may end and still count as having reached it: less than a
// meter's last shown digit.
constexpr double kReachedLu = 0.05;
// A limited sound's gain is sought until it lands this close to the level, in at most so
// many passes.
constexpr double kFineLu = 0.02;
constexpr int kFinePasses = 10;

// The largest gain in dB that keeps the peak at or below the limit once rounded.
double RoomDb(std::int32_t peak) {
    return 20.0 * std::log10(static_cast<double>(BalancePeakSample()) / peak);
}

std::vector<std::int16_t> WithGain(std::span<const std::int16_t> samples, double gainDb,
                                   std::int32_t peak) {
    double gain = std::pow(10.0, gainDb / 20.0);
    // Never past the limit, whatever the rounding of the dB figures did.
    gain = std::min(gain, static_cast<double>(BalancePeakSample()) / peak);
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = std::nearbyint(samples[i] * gain);
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

double LimitOf(double limitDb) {
    return std::clamp(limitDb, 0.0, kMaxBalanceLimitDb);
}

// The part of a sound that is heard.
std::span<const std::int16_t> Heard(std::span<const std::int16_t> samples,
                                    std::size_t heardLength) {
    return samples.first(std::min(heardLength, samples.size()));
}

// The sound with a gain that passes its peak room, through the limiter, measured again.
Status Limited(std::span<const std::int16_t> samples, std::size_t heardLength, double gainDb,
               double limit, BalancedSound& sound) {
    PeakLimiterSettings limiter;
    limiter.ceiling = BalancePeakSample();
    limiter.maxReductionDb = limit;
    LimitedSamples out = LimitPeaks(samples, std::pow(10.0, gainDb / 20.0), limiter);
    sound.samples = std::move(out.samples);
    sound.limitingDb = out.reductionDb;
    sound.gainDb = gainDb;
    Result<double> after = MomentaryMaxLufs(Heard(sound.samples, heardLength));
    if (!after) return after.status();
    sound.loudnessAfter = *after;
    return Status();
}

}  // namespace

Result<SoundLevel> MeasureForBalance(std::span<const std::int16_t> samples, std::size_t heardLength,
                                     std::optional<double> targetLufs, double limitDb) {
    SoundLevel level;
    Result<double> loudness = MomentaryMaxLufs(Heard(samples, heardLength));
    if (!loudness) return loudness.status();
    level.loudness = *loudness;
    for (std::int16_t s : samples) {
        level.peak = std::max(level.peak, std::abs(static_cast<std::int32_t>(s)));
    }
    level.silent =
        level.peak == 0 || IsSilentLoudness(level.loudness) || level.loudness < kSilenceFloorLufs;
    // With limiting, the common level is the highest every sound reaches through the whole
    // limit: the limiter takes some loudness with the peaks, so that is measured, not reckoned.
    const double limit = LimitOf(limitDb);
    if (limit > 0 && !targetLufs && !level.silent) {
        BalancedSound loudest;
        if (Status done = Limited(samples, heardLength, RoomDb(level.peak) + limit, limit, loudest);
            !done) {
            return done;
        }
        level.loudestLimited = loudest.loudnessAfter;
    }
    return level;
}

double BalanceLevel(const std::vector<SoundLevel>& levels, std::optional<double> targetLufs,
                    double limitDb) {
    if (targetLufs) return *targetLufs;
    const bool limiting = LimitOf(limitDb) > 0;
    double common = std::numeric_limits<double>::infinity();
    for (const SoundLevel& level : levels) {
        if (level.silent) continue;
        common =
            std::min(common, limiting ? level.loudestLimited : level.loudness + RoomDb(level.peak));
    }
    return std::isfinite(common) ? common : kSilentLufs;  // nothing but silence
}

Result<BalancedSound> BalanceSound(std::span<const std::int16_t> samples, std::size_t heardLength,
                                   const SoundLevel& level, double levelLufs, double limitDb) {
    BalancedSound sound;
    sound.loudnessBefore = level.loudness;
    if (level.silent) {
        sound.silent = true;
        sound.samples.assign(samples.begin(), samples.end());
        sound.loudnessAfter = sound.loudnessBefore;
        return sound;
    }
    const double limit = LimitOf(limitDb);
    const double wanted = levelLufs - sound.loudnessBefore;
    const double room = RoomDb(level.peak);
    if (limit == 0 || wanted <= room) {
        // A sound that ends within the rounding of the figures shown has reached the target.
        sound.limitedByPeak = wanted > room + kReachedLu;
        sound.gainDb = std::min(wanted, room);
        sound.samples = WithGain(samples, sound.gainDb, level.peak);
        Result<double> after = MomentaryMaxLufs(Heard(sound.samples, heardLength));
        if (!after) return after.status();
        sound.loudnessAfter = *after;
        return sound;
    }
    // Through the limiter, which takes some loudness with the peaks: the gain that brings the
    // sound to the level once limited is found between the gain that would without limiting
    // and the whole limit (regula falsi, Illinois: a few passes).
    const double most = room + limit;
    BalancedSound high = sound;
    if (Status done = Limited(samples, heardLength, most, limit, high); !done) return done;
    const double target = levelLufs;
    if (wanted >= most || high.loudnessAfter <= target) {
        sound = std::move(high);  // as near as the limit allows
    } else {
        BalancedSound low = sound;
        if (Status done = Limited(samples, heardLength, wanted, limit, low); !done) return done;
        // How far each end falls short of the level; weighted down (Illinois) when the other
        // end moved twice running, so that neither end sticks.
        double lowWeight = target - low.loudnessAfter;
        double highWeight = target - high.loudnessAfter;
        int side = 0;  // which end moved last: -1 low, 1 high
        for (int pass = 0; pass < kFinePasses && target - low.loudnessAfter > kFineLu &&
                           high.loudnessAfter - target > kFineLu;
             ++pass) {
            const double gain =
                low.gainDb + (high.gainDb - low.gainDb) * lowWeight / (lowWeight - highWeight);
            BalancedSound next = sound;
            if (Status done = Limited(samples, heardLength, gain, limit, next); !done) return done;
            const double shortBy = target - next.loudnessAfter;
            if (shortBy > 0) {
                low = std::move(next);
                lowWeight = shortBy;
                if (side == -1) highWeight /= 2;
                side = -1;
            } else {
                high = std::move(next);
                highWeight = shortBy;
                if (side == 1) lowWeight /= 2;
                side = 1;
            }
        }
        const bool lowNearer = target - low.loudnessAfter < high.loudnessAfter - target;
        sound = std::move(lowNearer ? low : high);
    }
    sound.limitedByPeak = sound.loudnessAfter < levelLufs - kReachedLu;
    return sound;
}

BalanceSummary SummaryOfBalance(const std::vector<BalancedSound>& sounds) {
    BalanceSummary summary;
    for (const BalancedSound& sound : sounds) {
        if (sound.silent) continue;
        summary.lowestLufs = summary.sounds ? std::min(summary.lowestLufs, sound.loudnessAfter)
                                            : sound.loudnessAfter;
        summary.highestLufs = summary.sounds ? std::max(summary.highestLufs, sound.loudnessAfter)
                                             : sound.loudnessAfter;
        ++summary.sounds;
        if (!sound.limitedByPeak) ++summary.reached;
    }
    return summary;
}

Result<KitBalance> BalanceSounds(const std::vector<std::vector<std::int16_t>>& sounds,
                                 std::optional<double> targetLufs,
                                 const std::vector<std::size_t>& heardLengths, double limitDb) {
    auto heard = [&](std::size_t i) {
        return i < heardLengths.size() ? heardLengths[i] : sounds[i].size();
    };
    std::vector<SoundLevel> levels;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        Result<SoundLevel> level = MeasureForBalance(sounds[i], heard(i), targetLufs, limitDb);
        if (!level) return level.status();
        levels.push_back(*level);
    }
    KitBalance kit;
    kit.targetLufs = BalanceLevel(levels, targetLufs, limitDb);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        Result<BalancedSound> sound =
            BalanceSound(sounds[i], heard(i), levels[i], kit.targetLufs, limitDb);
        if (!sound) return sound.status();
        kit.sounds.push_back(std::move(*sound));
    }
    kit.summary = SummaryOfBalance(kit.sounds);
    return kit;
}

}  // namespace brevik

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

std::int32_t PeakSample(const std::vector<std::int16_t>& samples) {
    std::int32_t peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
    return peak;
}

// The largest gain in dB that keeps the peak at or below the limit once rounded.
double RoomDb(std::int32_t peak) {
    return 20.0 * std::log10(static_cast<double>(BalancePeakSample()) / peak);
}

std::vector<std::int16_t> WithGain(const std::vector<std::int16_t>& samples, double gainDb,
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

BalanceSummary SummaryOf(const std::vector<BalancedSound>& sounds) {
    BalanceSummary summary;
    for (const BalancedSound& sound : sounds) {
        if (IsSilentLoudness(sound.loudnessBefore)) continue;
        summary.lowestLufs = summary.sounds ? std::min(summary.lowestLufs, sound.loudnessAfter)
                                            : sound.loudnessAfter;
        summary.highestLufs = summary.sounds ? std::max(summary.highestLufs, sound.loudnessAfter)
                                             : sound.loudnessAfter;
        ++summary.sounds;
        if (!sound.limitedByPeak) ++summary.reached;
    }
    return summary;
}

}  // namespace

Result<KitBalance> BalanceSounds(const std::vector<std::vector<std::int16_t>>& sounds,
                                 std::optional<double> targetLufs,
                                 const std::vector<std::size_t>& heardLengths, double limitDb) {
    // The part of sound i that is heard.
    auto heard = [&](std::size_t i, const std::vector<std::int16_t>& samples) {
        const std::size_t n =
            i < heardLengths.size() ? std::min(heardLengths[i], samples.size()) : samples.size();
        return std::span<const std::int16_t>(samples.data(), n);
    };
    const double limit = std::clamp(limitDb, 0.0, kMaxBalanceLimitDb);
    KitBalance kit;
    std::vector<std::int32_t> peaks;
    double commonTarget = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const std::vector<std::int16_t>& samples = sounds[i];
        BalancedSound sound;
        Result<double> loudness = MomentaryMaxLufs(heard(i, samples));
        if (!loudness) return loudness.status();
        sound.loudnessBefore = *loudness;
        const std::int32_t peak = PeakSample(samples);
        if (peak > 0 && !IsSilentLoudness(*loudness)) {
            commonTarget = std::min(commonTarget, *loudness + RoomDb(peak));
        }
        peaks.push_back(peak);
        kit.sounds.push_back(std::move(sound));
    }
    auto silent = [&](std::size_t i) {
        return peaks[i] == 0 || IsSilentLoudness(kit.sounds[i].loudnessBefore);
    };

    // Sound i with a gain that passes its peak room, through the limiter, measured again.
    PeakLimiterSettings limiter;
    limiter.ceiling = BalancePeakSample();
    limiter.maxReductionDb = limit;
    auto limited = [&](std::size_t i, double gainDb, BalancedSound& sound) -> Status {
        LimitedSamples out = LimitPeaks(sounds[i], std::pow(10.0, gainDb / 20.0), limiter);
        sound.samples = std::move(out.samples);
        sound.limitingDb = out.reductionDb;
        sound.gainDb = gainDb;
        Result<double> after = MomentaryMaxLufs(heard(i, sound.samples));
        if (!after) return after.status();
        sound.loudnessAfter = *after;
        return Status();
    };
    // With limiting, the common level is the highest every sound reaches through the whole
    // limit: the limiter takes some loudness with the peaks, so that is measured, not reckoned.
    std::vector<std::optional<BalancedSound>> atMost(sounds.size());
    if (limit > 0 && !targetLufs) {
        commonTarget = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            if (silent(i)) continue;
            BalancedSound loudest = kit.sounds[i];
            if (Status done = limited(i, RoomDb(peaks[i]) + limit, loudest); !done) return done;
            commonTarget = std::min(commonTarget, loudest.loudnessAfter);
            atMost[i] = std::move(loudest);
        }
    }
    kit.targetLufs = targetLufs ? *targetLufs : commonTarget;
    if (!std::isfinite(kit.targetLufs)) kit.targetLufs = kSilentLufs;  // nothing but silence

    for (std::size_t i = 0; i < sounds.size(); ++i) {
        BalancedSound& sound = kit.sounds[i];
        if (silent(i)) {
            sound.samples = sounds[i];
            sound.loudnessAfter = sound.loudnessBefore;
            continue;
        }
        const double wanted = kit.targetLufs - sound.loudnessBefore;
        const double room = RoomDb(peaks[i]);
        if (limit == 0 || wanted <= room) {
            // A sound that ends within the rounding of the figures shown has reached the target.
            sound.limitedByPeak = wanted > room + kReachedLu;
            sound.gainDb = std::min(wanted, room);
            sound.samples = WithGain(sounds[i], sound.gainDb, peaks[i]);
            Result<double> after = MomentaryMaxLufs(heard(i, sound.samples));
            if (!after) return after.status();
            sound.loudnessAfter = *after;
            continue;
        }
        // Through the limiter, which takes some loudness with the peaks: the gain that brings
        // the sound to the level once limited is found between the gain that would without
        // limiting and the whole limit (regula falsi, Illinois: a few passes).
        const double most = room + limit;
        BalancedSound high = kit.sounds[i];
        if (atMost[i]) {
            high = std::move(*atMost[i]);
        } else if (Status done = limited(i, most, high); !done) {
            return done;
        }
        const double target = kit.targetLufs;
        if (wanted >= most || high.loudnessAfter <= target) {
            sound = std::move(high);  // as near as the limit allows
        } else {
            BalancedSound low = sound;
            if (Status done = limited(i, wanted, low); !done) return done;
            // How far each end falls short of the level; weighted down (Illinois) when the
            // other end moved twice running, so that neither end sticks.
            double lowWeight = target - low.loudnessAfter;
            double highWeight = target - high.loudnessAfter;
            int side = 0;  // which end moved last: -1 low, 1 high
            for (int pass = 0; pass < kFinePasses && target - low.loudnessAfter > kFineLu &&
                               high.loudnessAfter - target > kFineLu;
                 ++pass) {
                const double gain =
                    low.gainDb + (high.gainDb - low.gainDb) * lowWeight / (lowWeight - highWeight);
                BalancedSound next = kit.sounds[i];
                if (Status done = limited(i, gain, next); !done) return done;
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
        sound.limitedByPeak = sound.loudnessAfter < kit.targetLufs - kReachedLu;
    }
    kit.summary = SummaryOf(kit.sounds);
    return kit;
}

}  // namespace brevik

#include "core/audio/balance.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "core/audio/loudness.h"

namespace brevik {
namespace {

using Sound = std::vector<std::int16_t>;

Sound FromFloats(const std::vector<double>& x) {
    Sound s;
    for (double v : x) s.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    return s;
}

std::vector<double> Seconds(double seconds) {
    return std::vector<double>(static_cast<std::size_t>(seconds * 31250));
}

// A kit whose sounds differ in level, length and shape: a long low sine, a short decaying
// noise burst, a quiet square wave and pink noise.
std::vector<Sound> TestKit() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> white(-1, 1);
    std::vector<double> sine = Seconds(1.5), burst = Seconds(0.08), square = Seconds(0.5),
                        pink = Seconds(1.0);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.9 * std::sin(2 * M_PI * 60 * double(i) / 31250.0);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        burst[i] = 0.7 * white(random) * (1 - double(i) / double(burst.size()));
    }
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = std::sin(2 * M_PI * 440 * double(i) / 31250.0) >= 0 ? 0.05 : -0.05;
    }
    // Pink noise: white noise through Paul Kellet's economy filter.
    double b0 = 0, b1 = 0, b2 = 0;
    for (double& v : pink) {
        const double w = white(random);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        v = (b0 + b1 + b2 + w * 0.1848) * 0.11;
    }
    return {FromFloats(sine), FromFloats(burst), FromFloats(square), FromFloats(pink)};
}

// The loudness as libebur128 itself gives it, called here directly: padded with 0.4 s of
// silence at both ends, the highest momentary loudness read every 10 ms.
double Ebur128MomentaryMax(const Sound& sound) {
    ebur128_state* state = ebur128_init(1, 31250, EBUR128_MODE_M);
    Sound padded(12500, 0);
    padded.insert(padded.end(), sound.begin(), sound.end());
    padded.insert(padded.end(), 12500, 0);
    double highest = -HUGE_VAL;
    for (std::size_t at = 0; at < padded.size(); at += 312) {
        const std::size_t n = std::min<std::size_t>(312, padded.size() - at);
        ebur128_add_frames_short(state, padded.data() + at, n);
        double lufs = -HUGE_VAL;
        ebur128_loudness_momentary(state, &lufs);
        highest = std::max(highest, lufs);
    }
    ebur128_destroy(&state);
    return highest;
}

std::int32_t Peak(const Sound& s) {
    std::int32_t peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<std::int32_t>(v)));
    return peak;
}

TEST(Loudness, OwnMeterAgreesWithLibebur128) {
    std::vector<Sound> sounds = TestKit();
    sounds.push_back(Sound{32767});  // one full-scale click
    sounds.push_back(Sound(2000, 0));
    for (const Sound& s : sounds) {
        const Result<double> library = MomentaryMaxLufs(s);
        ASSERT_TRUE(library) << library.error();
        if (std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; })) {
            EXPECT_TRUE(IsSilentLoudness(*library));
            EXPECT_TRUE(IsSilentLoudness(MomentaryMaxLufsOwn(s)));
            continue;
        }
        EXPECT_NEAR(MomentaryMaxLufsOwn(s), *library, 0.01) << s.size();
        // Read every 8 ms, the highest reading is within a few hundredths of a LU of one read
        // every 10 ms by the test itself.
        EXPECT_NEAR(*library, Ebur128MomentaryMax(s), 0.05) << s.size();
    }
}

TEST(Balance, WithoutTargetEverySoundReachesTheHighestCommonLoudness) {
    const std::vector<Sound> kit = TestKit();
    const Result<KitBalance> balanced = BalanceSounds(kit);
    ASSERT_TRUE(balanced) << balanced.error();
    ASSERT_EQ(balanced->sounds.size(), kit.size());

    // The sound with the least room (its loudness plus the gain that takes its peak to the
    // limit) sets the target, and ends at the peak limit.
    std::size_t least = 0;
    double leastReach = HUGE_VAL;
    for (std::size_t i = 0; i < kit.size(); ++i) {
        const double reach = Ebur128MomentaryMax(kit[i]) +
                             20 * std::log10(BalancePeakSample() / double(Peak(kit[i])));
        if (reach < leastReach) {
            leastReach = reach;
            least = i;
        }
    }
    EXPECT_NEAR(balanced->targetLufs, leastReach, 0.05);
    EXPECT_GE(Peak(balanced->sounds[least].samples), BalancePeakSample() - 2);

    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (std::size_t i = 0; i < kit.size(); ++i) {
        const BalancedSound& sound = balanced->sounds[i];
        const double after = Ebur128MomentaryMax(sound.samples);
        lowest = std::min(lowest, after);
        highest = std::max(highest, after);
        EXPECT_LE(Peak(sound.samples), BalancePeakSample()) << i;
        EXPECT_LE(20 * std::log10(Peak(sound.samples) / 32768.0), kBalancePeakDbfs) << i;
        EXPECT_FALSE(sound.limitedByPeak) << i;
        EXPECT_NEAR(sound.loudnessAfter, after, 0.05) << i;
        EXPECT_NEAR(sound.loudnessAfter - sound.loudnessBefore, sound.gainDb, 0.1) << i;
        EXPECT_EQ(sound.samples.size(), kit[i].size()) << i;
    }
    EXPECT_LE(highest - lowest, 0.5);
}

// Each sound is brought to the target given, or, when its peak would pass the limit first,
// raised to the limit and marked.
TEST(Balance, ASoundThatCannotReachTheTargetIsRaisedToItsPeakLimit) {
    const std::vector<Sound> kit = TestKit();
    for (const double target : {-30.0, -12.0, -1.0}) {
        const Result<KitBalance> balanced = BalanceSounds(kit, target);
        ASSERT_TRUE(balanced) << balanced.error();
        EXPECT_EQ(balanced->targetLufs, target);
        for (std::size_t i = 0; i < kit.size(); ++i) {
            const BalancedSound& sound = balanced->sounds[i];
            const double reach = Ebur128MomentaryMax(kit[i]) +
                                 20 * std::log10(BalancePeakSample() / double(Peak(kit[i])));
            const double after = Ebur128MomentaryMax(sound.samples);
            EXPECT_LE(Peak(sound.samples), BalancePeakSample()) << i;
            if (std::abs(reach - target) < 0.05) continue;  // too close to call
            const bool reachable = target < reach;
            EXPECT_EQ(sound.limitedByPeak, !reachable) << target << " " << i;
            if (reachable) {
                EXPECT_NEAR(after, target, 0.25) << target << " " << i;
            } else {
                EXPECT_LT(after, target) << target << " " << i;
                EXPECT_GE(Peak(sound.samples), BalancePeakSample() - 2) << target << " " << i;
            }
        }
    }
}

// A silent sound has no loudness to match: it stays as it is and does not pull the target
// down. A sound at full scale is brought down to the peak limit at least.
TEST(Balance, SilenceIsKeptAndTakesNoPartInTheTarget) {
    std::vector<Sound> kit = TestKit();
    const Result<KitBalance> without = BalanceSounds(kit);
    kit.push_back(Sound(5000, 0));
    kit.push_back(Sound{});
    const Result<KitBalance> with = BalanceSounds(kit);
    ASSERT_TRUE(without && with);
    EXPECT_EQ(with->targetLufs, without->targetLufs);
    for (std::size_t i = kit.size() - 2; i < kit.size(); ++i) {
        EXPECT_EQ(with->sounds[i].samples, kit[i]);
        EXPECT_EQ(with->sounds[i].gainDb, 0);
        EXPECT_TRUE(IsSilentLoudness(with->sounds[i].loudnessBefore));
        EXPECT_FALSE(with->sounds[i].limitedByPeak);
    }
    const Result<KitBalance> loud = BalanceSounds({Sound(3000, -32768)}, -60.0);
    ASSERT_TRUE(loud);
    EXPECT_LE(Peak(loud->sounds[0].samples), BalancePeakSample());
}

}  // namespace
}  // namespace brevik

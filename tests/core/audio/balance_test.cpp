#include "core/audio/balance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "core/audio/loudness.h"
#include "support/ebur128_meter.h"

namespace brevik {
namespace {

using test::Ebur128MomentaryMax;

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
    // The summary is what the figures of the sounds say.
    EXPECT_EQ(balanced->summary.sounds, kit.size());
    EXPECT_EQ(balanced->summary.reached, kit.size());
    EXPECT_NEAR(balanced->summary.lowestLufs, lowest, 0.05);
    EXPECT_NEAR(balanced->summary.highestLufs, highest, 0.05);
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
        // The summary counts the sounds that reached the target and spans every sound's
        // loudness after, the quiet ones that fell short too.
        const BalanceSummary& summary = balanced->summary;
        EXPECT_EQ(summary.sounds, kit.size());
        std::size_t reached = 0;
        double lowest = HUGE_VAL, highest = -HUGE_VAL;
        for (const BalancedSound& sound : balanced->sounds) {
            reached += sound.limitedByPeak ? 0 : 1;
            lowest = std::min(lowest, sound.loudnessAfter);
            highest = std::max(highest, sound.loudnessAfter);
        }
        EXPECT_EQ(summary.reached, reached) << target;
        EXPECT_EQ(summary.lowestLufs, lowest) << target;
        EXPECT_EQ(summary.highestLufs, highest) << target;
        EXPECT_NEAR(summary.SpreadLu(), highest - lowest, 1e-9) << target;
    }
    // At -1 LUFS the quiet square wave cannot follow: the spread is real, not 0.
    const Result<KitBalance> high = BalanceSounds(kit, -1.0);
    ASSERT_TRUE(high);
    EXPECT_LT(high->summary.reached, kit.size());
    EXPECT_GT(high->summary.SpreadLu(), 3.0);
}

// A sound longer than its slot is heard only as far as the slot holds it: its loudness is
// measured there, while the gain (and the peak limit) apply to all of it.
TEST(Balance, LoudnessIsMeasuredOverThePartThatIsHeard) {
    const std::vector<Sound> kit = TestKit();  // the sine lasts 1.5 s
    const std::vector<std::size_t> heard = {4096, kit[1].size(), kit[2].size(), kit[3].size()};
    const Result<KitBalance> balanced = BalanceSounds(kit, std::nullopt, heard);
    ASSERT_TRUE(balanced) << balanced.error();
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (std::size_t i = 0; i < kit.size(); ++i) {
        const Sound& out = balanced->sounds[i].samples;
        EXPECT_EQ(out.size(), kit[i].size()) << i;
        EXPECT_LE(Peak(out), BalancePeakSample()) << i;
        const double lufs = Ebur128MomentaryMax(
            Sound(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(heard[i])));
        lowest = std::min(lowest, lufs);
        highest = std::max(highest, lufs);
    }
    EXPECT_LE(highest - lowest, 0.5);
    // Measured whole, the long sine would have been taken for louder than it plays.
    EXPECT_GT(Ebur128MomentaryMax(kit[0]) - balanced->sounds[0].loudnessBefore, 3.0);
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
    EXPECT_EQ(with->summary.sounds, kit.size() - 2);
    EXPECT_EQ(with->summary.lowestLufs, without->summary.lowestLufs);

    // Nothing but silence: no sound balanced, none reached, no loudness to show.
    for (const std::optional<double> target : {std::optional<double>(), std::optional(-14.0)}) {
        const Result<KitBalance> silent = BalanceSounds({Sound(100, 0), Sound{}}, target);
        ASSERT_TRUE(silent);
        EXPECT_EQ(silent->summary.sounds, 0u);
        EXPECT_EQ(silent->summary.reached, 0u);
        EXPECT_TRUE(IsSilentLoudness(silent->summary.highestLufs));
        EXPECT_EQ(silent->summary.SpreadLu(), 0);
    }
    const Result<KitBalance> loud = BalanceSounds({Sound(3000, -32768)}, -60.0);
    ASSERT_TRUE(loud);
    EXPECT_LE(Peak(loud->sounds[0].samples), BalancePeakSample());
}

// Below EBU R128's absolute gate a sound is silence to a balance: dither or a lone sample
// raised to the kit's level would be noise, and with so much room it would pull the common
// level down. It is copied as it is and marked, with its loudness, and the other sounds are
// balanced as if it were not there. A quiet sound above the gate is balanced as any other.
TEST(Balance, SoundsBelowTheAbsoluteGateCountAsSilence) {
    std::mt19937 random(11);
    Sound dither(31250), lone(3101, 0), quiet(15625);
    for (std::int16_t& v : dither) v = static_cast<std::int16_t>(random() % 3) - 1;
    lone[1550] = 1;
    for (std::size_t i = 0; i < quiet.size(); ++i) {
        quiet[i] = static_cast<std::int16_t>(
            std::lround(46 * std::sin(2 * M_PI * 1000 * double(i) / 31250.0)));
    }
    ASSERT_NEAR(Ebur128MomentaryMax(quiet), -60, 0.5);
    struct Case {
        const char* name;
        Sound sound;
        bool silent;
    };
    const Case cases[] = {
        {"dithered silence", dither, true},
        {"a lone 1 in 3101 samples", lone, true},
        {"a quiet sound at -60 LUFS", quiet, false},
    };
    for (const std::optional<double> target : {std::optional<double>(), std::optional(-14.0)}) {
        std::vector<Sound> kit = TestKit();
        const Result<KitBalance> without = BalanceSounds(kit, target);
        ASSERT_TRUE(without) << without.error();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", target " << target.value_or(0));
            kit.push_back(c.sound);
            const Result<KitBalance> with = BalanceSounds(kit, target);
            kit.pop_back();
            ASSERT_TRUE(with) << with.error();
            const BalancedSound& added = with->sounds.back();
            EXPECT_EQ(added.silent, c.silent);
            EXPECT_FALSE(added.limitedByPeak);
            if (c.silent) {
                EXPECT_EQ(added.samples, c.sound);
                EXPECT_EQ(added.gainDb, 0);
                // Named with what it measures, not as digital silence.
                EXPECT_LT(added.loudnessBefore, kSilenceFloorLufs);
                EXPECT_FALSE(IsSilentLoudness(added.loudnessBefore));
                EXPECT_EQ(added.loudnessAfter, added.loudnessBefore);
                EXPECT_EQ(with->summary.sounds, kit.size());
                EXPECT_EQ(with->summary.lowestLufs, without->summary.lowestLufs);
            } else {
                EXPECT_GT(added.gainDb, 40);
                EXPECT_NEAR(Ebur128MomentaryMax(added.samples), with->targetLufs, 0.1);
                EXPECT_EQ(with->summary.sounds, kit.size() + 1);
            }
            // The others are balanced exactly as without it.
            EXPECT_EQ(with->targetLufs, without->targetLufs);
            for (std::size_t i = 0; i < kit.size(); ++i) {
                EXPECT_EQ(with->sounds[i].samples, without->sounds[i].samples) << i;
            }
        }
    }
}

// A kick, a snare and a hi-hat whose few full-scale clicks (the stick) over quiet noise leave
// it no room: without limiting it holds the whole kit down.
std::vector<Sound> PeakyKit() {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> white(-1, 1);
    std::vector<double> kick = Seconds(0.25), snare = Seconds(0.3), hat = Seconds(0.12);
    double phase = 0;
    for (std::size_t i = 0; i < kick.size(); ++i) {
        const double t = double(i) / 31250;
        phase += 2 * M_PI * (50 + 130 * std::exp(-t * 30)) / 31250;
        kick[i] = 0.9 * std::sin(phase) * std::exp(-t / 0.12);
    }
    for (std::size_t i = 0; i < snare.size(); ++i) {
        const double t = double(i) / 31250;
        snare[i] = 0.4 * std::sin(2 * M_PI * 190 * t) * std::exp(-t / 0.05) +
                   0.45 * white(random) * std::exp(-t / 0.09);
    }
    for (std::size_t i = 0; i < hat.size(); ++i) {
        hat[i] = 0.15 * white(random) * std::exp(-double(i) / 31250 / 0.05);
    }
    for (std::size_t at : {0, 19, 60}) hat[at] = at % 2 ? -1.0 : 1.0;
    return {FromFloats(kick), FromFloats(snare), FromFloats(hat)};
}

// --limit: with 0 every sound gets its gain alone, as it always has; with more, a sound whose
// peaks hold the kit down goes through the limiter, the common level rises, and the sounds
// still end within 0.5 LU of each other (measured here with libebur128) with no sample above
// the ceiling and no peak lowered more than the limit.
TEST(Balance, ALimitLetsAPeakySoundReachAHigherCommonLevel) {
    const std::vector<Sound> kit = PeakyKit();
    const Result<KitBalance> plain = BalanceSounds(kit);
    ASSERT_TRUE(plain) << plain.error();
    struct Case {
        double limitDb;
        std::optional<double> target;
        double risesAtLeast;  // LU above the common level without limiting
        bool hatReaches;
    };
    const Case cases[] = {
        {0, std::nullopt, 0, true},    {3, std::nullopt, 0.5, true}, {6, std::nullopt, 1.0, true},
        {12, std::nullopt, 1.5, true}, {6, -27.3, 0, true},          {2, -26.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "limit " << c.limitDb << " target " << c.target.value_or(0));
        const Result<KitBalance> balanced = BalanceSounds(kit, c.target, {}, c.limitDb);
        ASSERT_TRUE(balanced) << balanced.error();
        if (!c.target) {
            EXPECT_GE(balanced->targetLufs, plain->targetLufs + c.risesAtLeast);
        } else {
            EXPECT_EQ(balanced->targetLufs, *c.target);
        }
        double lowest = HUGE_VAL, highest = -HUGE_VAL;
        for (std::size_t i = 0; i < kit.size(); ++i) {
            const BalancedSound& sound = balanced->sounds[i];
            const double gain = std::pow(10.0, sound.gainDb / 20);
            ASSERT_EQ(sound.samples.size(), kit[i].size());
            EXPECT_LE(Peak(sound.samples), BalancePeakSample()) << i;
            EXPECT_LE(sound.limitingDb, c.limitDb + 1e-9) << i;
            // The gain each sample actually got, against the gain given: never lowered more
            // than the limit (a rounding's worth of slack on quiet samples).
            double deepest = 0;
            for (std::size_t k = 0; k < kit[i].size(); ++k) {
                const double wanted = kit[i][k] * gain;
                if (std::abs(wanted) < 2000) continue;
                deepest = std::max(deepest, -20 * std::log10(sound.samples[k] / wanted));
            }
            EXPECT_LE(deepest, c.limitDb + 0.01) << i;
            if (sound.limitingDb == 0) {
                // Not limited: the gain alone, sample for sample, as without --limit.
                for (std::size_t k = 0; k < kit[i].size(); ++k) {
                    ASSERT_EQ(sound.samples[k], std::nearbyint(kit[i][k] * gain)) << i << " " << k;
                }
            } else {
                EXPECT_NEAR(deepest, sound.limitingDb, 0.05) << i;
            }
            const double after = Ebur128MomentaryMax(sound.samples);
            EXPECT_NEAR(sound.loudnessAfter, after, 0.05) << i;
            lowest = std::min(lowest, after);
            highest = std::max(highest, after);
        }
        const BalancedSound& hat = balanced->sounds[2];
        EXPECT_EQ(hat.limitedByPeak, !c.hatReaches);
        EXPECT_EQ(hat.limitingDb > 0, c.limitDb > 0);
        if (c.hatReaches) {
            EXPECT_LE(highest - lowest, 0.5);
            EXPECT_EQ(balanced->summary.reached, kit.size());
            EXPECT_NEAR(lowest, balanced->targetLufs, 0.25);
        } else {
            EXPECT_NEAR(hat.limitingDb, c.limitDb, 0.01);  // all the limit, and still short
            EXPECT_LT(Ebur128MomentaryMax(hat.samples), *c.target - 1);
            EXPECT_EQ(balanced->summary.reached, kit.size() - 1);
        }
    }
    // No limit is the balance as it always was, byte for byte.
    const Result<KitBalance> zero = BalanceSounds(kit, std::nullopt, {}, 0);
    ASSERT_TRUE(zero);
    for (std::size_t i = 0; i < kit.size(); ++i) {
        EXPECT_EQ(zero->sounds[i].samples, plain->sounds[i].samples) << i;
        EXPECT_EQ(zero->sounds[i].limitingDb, 0);
    }
}

}  // namespace
}  // namespace brevik

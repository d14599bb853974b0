#include "core/audio/peak_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

namespace brevik {
namespace {

using Sound = std::vector<std::int16_t>;

// A steady tone with sharp clicks at `clicks`: what the limiter is for.
Sound ToneWithClicks(double amplitude, std::size_t n, const std::vector<std::size_t>& clicks,
                     std::int16_t click = 32767) {
    Sound s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::int16_t>(std::lround(
            amplitude * 32767 * std::sin(2 * std::numbers::pi * 440 * double(i) / 31250.0)));
    }
    for (std::size_t at : clicks) s[at] = (at % 2) ? static_cast<std::int16_t>(-click) : click;
    return s;
}

std::int16_t Plain(std::int16_t sample, double gain) {
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(sample * gain), -32768.0, 32767.0));
}

// Each case: what comes out never passes the ceiling, the gain never comes down more than
// allowed, a click is brought to the ceiling (not far below it), the samples more than the
// look-ahead before the first click are those of the gain alone, and long after the last one
// the gain is back.
TEST(PeakLimiter, CatchesEveryPeakWithinTheReductionAllowed) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-2500, 2500);
    Sound hat(6000);
    for (std::int16_t& v : hat) v = static_cast<std::int16_t>(noise(random));
    hat[100] = 32767;
    hat[103] = -32768;
    hat[2400] = 30000;
    struct Case {
        const char* name;
        Sound sound;
        double gainDb;
        PeakLimiterSettings settings;
    };
    const Case cases[] = {
        {"one click on a tone", ToneWithClicks(0.2, 20000, {5000}), 0, {31635, 6, 62, 2500}},
        {"a tone raised into the ceiling",
         ToneWithClicks(0.25, 20000, {}),
         12,
         {31635, 6, 62, 2500}},
        {"hi-hat clicks raised 6 dB", hat, 6, {31635, 6, 62, 2500}},
        {"more than the limit: clipped after 3 dB", hat, 6, {31635, 3, 31, 1000}},
        {"a short look-ahead", ToneWithClicks(0.1, 8000, {60, 4000, 4010}), 4, {32767, 12, 8, 300}},
        {"a click in the first samples",
         ToneWithClicks(0.1, 3000, {0, 1}),
         2,
         {30000, 6, 62, 2500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double gain = std::pow(10.0, c.gainDb / 20);
        const LimitedSamples out = LimitPeaks(c.sound, gain, c.settings);
        const double floor = std::pow(10.0, -c.settings.maxReductionDb / 20);
        ASSERT_EQ(out.samples.size(), c.sound.size());
        std::size_t first = c.sound.size(), last = 0, loudest = 0;
        for (std::size_t i = 0; i < c.sound.size(); ++i) {
            EXPECT_LE(std::abs(out.samples[i]), c.settings.ceiling) << i;
            const double wanted = c.sound[i] * gain;
            if (std::abs(wanted) > c.settings.ceiling) {
                first = std::min(first, i);
                last = i;
            }
            if (std::abs(c.sound[i]) > std::abs(c.sound[loudest])) loudest = i;
            // Never lower than the limit allows (a rounding's worth of slack).
            EXPECT_GE(std::abs(out.samples[i]),
                      std::min<double>(c.settings.ceiling, std::abs(wanted) * floor) - 1)
                << i;
        }
        ASSERT_LT(first, c.sound.size());
        // The loudest sample needs the most: the reduction said, at most the limit; it ends at
        // the ceiling, not below it.
        const double needed =
            20 * std::log10(std::abs(c.sound[loudest] * gain) / c.settings.ceiling);
        EXPECT_NEAR(out.reductionDb, std::min(needed, c.settings.maxReductionDb), 1e-6);
        EXPECT_GE(std::abs(out.samples[loudest]), c.settings.ceiling - 1);
        for (std::size_t i = 0; i + c.settings.lookAheadSamples < first; ++i) {
            ASSERT_EQ(out.samples[i], Plain(c.sound[i], gain)) << i;
        }
        // Five release times after the last peak the gain is within 1% of none.
        for (std::size_t i = last + 5 * c.settings.releaseSamples + c.settings.lookAheadSamples;
             i < c.sound.size(); ++i) {
            ASSERT_NEAR(out.samples[i], c.sound[i] * gain, 1 + 0.01 * std::abs(c.sound[i] * gain))
                << i;
        }
    }
}

// The gain comes down ahead of a click in a straight line and goes back up without a jump:
// from one sample to the next it never changes by more than the look-ahead's step down.
TEST(PeakLimiter, TheGainMovesSmoothly) {
    const Sound tone = ToneWithClicks(0.3, 12000, {6000});
    const PeakLimiterSettings settings{31635, 6, 62, 2500};
    const double gain = std::pow(10.0, 0.5);  // the click needs about 5.3 dB
    const LimitedSamples out = LimitPeaks(tone, gain, settings);
    std::vector<double> g;  // the gain applied, read where the tone is far from zero
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        if (std::abs(tone[i]) > 3000 && i != 6000) {
            g.push_back(out.samples[i] / (tone[i] * gain));
            at.push_back(i);
        }
    }
    const double depth = 1 - std::pow(10.0, -out.reductionDb / 20);
    for (std::size_t k = 1; k < g.size(); ++k) {
        const double perSample = std::abs(g[k] - g[k - 1]) / double(at[k] - at[k - 1]);
        EXPECT_LE(perSample, depth / settings.lookAheadSamples + 0.002) << at[k];
        EXPECT_LE(g[k], 1 + 0.002);
    }
    // Already down before the click arrives, in a straight line over the look-ahead: d samples
    // before it, (63 - d) / 63 of the way.
    for (std::size_t d = 1; d <= 62; ++d) {
        const std::size_t i = 6000 - d;
        if (std::abs(tone[i]) < 3000) continue;
        const double expected = 1 - depth * double(63 - d) / 63;
        EXPECT_NEAR(out.samples[i] / (tone[i] * gain), expected, 0.001) << d;
    }
}

// Nothing near the ceiling: the limiter gives exactly the gain alone, and says so.
TEST(PeakLimiter, LeavesASoundWithoutPeaksAsTheGainAlone) {
    const Sound tone = ToneWithClicks(0.4, 5000, {});
    for (const double gainDb : {-6.0, 0.0, 7.0}) {
        const double gain = std::pow(10.0, gainDb / 20);
        const LimitedSamples out = LimitPeaks(tone, gain, {32767, 6, 62, 2500});
        EXPECT_EQ(out.reductionDb, 0) << gainDb;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            ASSERT_EQ(out.samples[i], Plain(tone[i], gain)) << gainDb << " " << i;
        }
    }
    EXPECT_TRUE(LimitPeaks(Sound{}, 2.0, {}).samples.empty());
}

}  // namespace
}  // namespace brevik

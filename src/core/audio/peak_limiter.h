#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A look-ahead peak limiter over a whole sound at once. The gain starts coming down before a
// peak arrives (over the look-ahead), so the peak is caught without clipping and without a
// click, and comes back up slowly after it, so the sound does not pump or distort. Used where
// a few sharp peaks (the stick of a hi-hat) would otherwise keep a sound from being raised.
namespace brevik {

struct PeakLimiterSettings {
    std::int32_t ceiling = 32767;         // no output sample beyond -ceiling..ceiling
    double maxReductionDb = 6;            // the gain never comes down further than this
    std::uint32_t lookAheadSamples = 62;  // 2 ms at 31250 Hz: how early the gain starts down
    std::uint32_t releaseSamples = 1562;  // 50 ms at 31250 Hz: the time constant of recovery
};

struct LimitedSamples {
    std::vector<std::int16_t> samples;  // as long as the input
    double reductionDb = 0;             // the most the gain came down (0: nothing was limited)
};

// The samples times `gain`, rounded to 16 bits, with every peak that would pass the ceiling
// brought down to it. A sample that would need more than maxReductionDb of reduction is
// brought down by that much and then clipped at the ceiling: callers choose `gain` so that
// none does. Where no peak is near, the samples are exactly those of the gain alone.
LimitedSamples LimitPeaks(std::span<const std::int16_t> samples, double gain,
                          const PeakLimiterSettings& settings);

}  // namespace brevik

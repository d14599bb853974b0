#include "core/audio/peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace brevik {

LimitedSamples LimitPeaks(std::span<const std::int16_t> samples, double gain,
                          const PeakLimiterSettings& settings) {
    const std::size_t n = samples.size();
    const std::size_t ahead = settings.lookAheadSamples;
    const double ceiling = settings.ceiling;
    const double floor = std::pow(10.0, -std::max(0.0, settings.maxReductionDb) / 20.0);
    const double recovery =
        1.0 - std::exp(-1.0 / std::max<std::uint32_t>(1, settings.releaseSamples));

    // held[j], the gain sample j needs to stay at the ceiling once rounded, and that gain
    // recovering slowly after each peak: never above what any sample needs.
    //
    // m[k], the lowest held gain over samples k .. k + ahead (1 before the sound and after
    // it), averaged over m[i - ahead .. i] for sample i: the gain falls in a straight line
    // over the look-ahead before a peak. Every m[k] averaged for sample i is a minimum over a
    // window that holds i, so the average never lets a sample pass what it needs. Step j takes
    // held[j] in and gives m[j - ahead], kept as minima[j].
    //
    // Only the last ahead + 2 of each are looked at, so they are kept in rings (value j at
    // j % ring): a long sound costs no memory beyond its own and the output.
    const std::size_t ring = ahead + 2;
    std::vector<double> held(ring);
    std::vector<double> minima(ring, 1.0);
    LimitedSamples out;
    out.samples.resize(n);
    std::deque<std::size_t> window;  // indices into held, their values rising
    double last = 1.0;
    double sum = 0;            // of the last ahead + 1 minima
    std::size_t belowOne = 0;  // how many of them are below 1
    double lowest = 1.0;
    for (std::size_t j = 0; j < n + ahead; ++j) {
        if (j < n) {
            const double level = std::abs(samples[j] * gain);
            const double needed = level > ceiling ? std::max(floor, ceiling / level) : 1.0;
            last = std::min(needed, last + (1.0 - last) * recovery);
            held[j % ring] = last;
            while (!window.empty() && held[window.back() % ring] >= last) window.pop_back();
            window.push_back(j);
        }
        while (!window.empty() && window.front() + ahead < j) window.pop_front();
        const double minimum = window.empty() ? 1.0 : std::min(1.0, held[window.front() % ring]);
        minima[j % ring] = minimum;
        sum += minimum;
        belowOne += minimum < 1.0 ? 1 : 0;
        if (j > ahead) {
            const double leaving = minima[(j - ahead - 1) % ring];
            sum -= leaving;
            belowOne -= leaving < 1.0 ? 1 : 0;
        }
        if (belowOne == 0) sum = static_cast<double>(std::min(j, ahead) + 1);  // no drift
        if (j < ahead) continue;
        const std::size_t i = j - ahead;
        const double g =
            belowOne == 0 ? 1.0 : std::clamp(sum / static_cast<double>(ahead + 1), floor, 1.0);
        lowest = std::min(lowest, g);
        const double v = std::nearbyint(samples[i] * gain * g);
        out.samples[i] = static_cast<std::int16_t>(std::clamp(v, -ceiling, ceiling));
    }
    out.reductionDb = lowest < 1.0 ? -20.0 * std::log10(lowest) : 0.0;
    return out;
}

}  // namespace brevik

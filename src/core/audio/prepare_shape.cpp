#include "core/audio/prepare_shape.h"

#include <algorithm>
#include <cmath>

namespace brevik {

double PitchFactor(double semitones) {
    return std::pow(2.0, semitones / 12.0);
}

std::vector<std::int16_t> ShapePreparedSamples(std::vector<float> mono,
                                               const PrepareOptions& options) {
    if (options.fitBytes) {
        std::size_t keep = *options.fitBytes / 2;
        if (mono.size() > keep) {
            mono.resize(keep);
            // A straight line down to silence over the last 5 ms: the cut does not click.
            std::size_t fade = std::min<std::size_t>(kFitFadeSamples, keep);
            for (std::size_t i = 0; i < fade; ++i) {
                mono[keep - fade + i] *=
                    static_cast<float>(fade - 1 - i) / static_cast<float>(fade);
            }
        }
    }
    double gain = 1.0;
    if (options.normalizeDbfs) {
        float peak = 0;
        for (float v : mono) peak = std::max(peak, std::fabs(v));
        if (peak > 0) gain = std::pow(10.0, *options.normalizeDbfs / 20.0) / peak;
    }
    std::vector<std::int16_t> samples(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float v = std::nearbyint(mono[i] * static_cast<float>(gain * 32768.0));
        if (!std::isfinite(v)) v = 0;  // never a conversion of a value that is no number
        samples[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    return samples;
}

}  // namespace brevik

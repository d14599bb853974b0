#include "core/audio/prepare_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brevik {

double PitchFactor(double semitones) {
    return std::pow(2.0, semitones / 12.0);
}

std::vector<std::int16_t> ShapePreparedSamples(std::vector<float> mono,
                                               const PrepareOptions& options, ShapeReport* report) {
    ShapeReport shaped;
    shaped.fullSamples = mono.size();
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
            shaped.fadeSamples = static_cast<std::uint32_t>(fade);
        }
    }
    double gain = 1.0;
    if (options.normalizeDbfs) {
        float peak = 0;
        for (float v : mono) peak = std::max(peak, std::fabs(v));
        // At 0 dBFS the peak reaches the largest positive sample, 32767, not 32768: nothing
        // is clamped, and the level is lower by 0.0003 dB at most.
        const double level =
            std::min(std::pow(10.0, *options.normalizeDbfs / 20.0), 32767.0 / 32768.0);
        if (peak > 0) gain = level / peak;
    }
    std::vector<std::int16_t> samples(mono.size());
    float loudest = 0;  // of the clamped samples, in 16-bit steps
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float v = std::nearbyint(mono[i] * static_cast<float>(gain * 32768.0));
        if (!std::isfinite(v)) v = 0;  // never a conversion of a value that is no number
        const float clamped = std::clamp(v, -32768.0f, 32767.0f);
        if (clamped != v) {
            ++shaped.clipped;
            loudest = std::max(loudest, std::fabs(v));
        }
        samples[i] = static_cast<std::int16_t>(clamped);
    }
    shaped.samples = samples.size();
    if (shaped.clipped > 0) shaped.clippedPeakDb = 20.0 * std::log10(loudest / 32768.0);
    if (report) *report = shaped;
    return samples;
}

namespace {

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

std::string ClippedText(const ShapeReport& report) {
    if (report.clipped == 0) return "";
    const std::string count = std::to_string(report.clipped) +
                              (report.clipped == 1 ? " sample" : " samples") + " clipped, ";
    // A positive sample that rounds to 32768 is at full scale, one step over 16 bits.
    if (report.clippedPeakDb < 0.05) {
        return count + (report.clipped == 1 ? "at" : "the loudest at") + " full scale";
    }
    return count + (report.clipped == 1 ? "" : "the loudest ") + Fixed(report.clippedPeakDb, 1) +
           " dB over full scale";
}

std::string CutText(const ShapeReport& report, std::string_view slotKey) {
    if (!report.Cut()) return "";
    const double rate = 31250.0;
    return "cut to " + Fixed(static_cast<double>(report.samples) / rate, 2) + " s of " +
           Fixed(static_cast<double>(report.fullSamples) / rate, 2) + " s to fit slot " +
           std::string(slotKey) + " (faded out over the last " +
           std::to_string(std::lround(report.fadeSamples * 1000.0 / rate)) + " ms)";
}

}  // namespace brevik

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/audio/loudness.h"
#include "core/audio/wav_header.h"

namespace brevik {

namespace {

// The K-weighting of BS.1770 as one fourth-order filter: a high shelf (+4 dB above about
// 1.7 kHz, the head's effect) followed by a high pass (the RLB curve, about 38 Hz), both
// derived from their analogue prototypes for the sample rate.
struct KWeighting {
    std::array<double, 5> b{};
    std::array<double, 5> a{};
};

KWeighting KWeightingFor(double rate) {
    const double pi = std::numbers::pi;
    double f0 = 1681.974450955533;
    const double gainDb = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const std::array<double, 3> shelfB = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                                          (vh - vb * k / q + k * k) / a0};
    const std::array<double, 3> shelfA = {1.0, 2.0 * (k * k - 1.0) / a0,
                                          (1.0 - k / q + k * k) / a0};

    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(pi * f0 / rate);
    a0 = 1.0 + k / q + k * k;
    const std::array<double, 3> passB = {1.0, -2.0, 1.0};
    const std::array<double, 3> passA = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};

    // The two second-order sections multiplied into one.
    KWeighting w;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            w.b[i + j] += shelfB[i] * passB[j];
            w.a[i + j] += shelfA[i] * passA[j];
        }
    }
    return w;
}

}  // namespace

double MomentaryMaxLufsOwn(std::span<const std::int16_t> samples) {
    const KWeighting w = KWeightingFor(kSlotSampleRate);
    const auto pad = static_cast<std::size_t>(kLoudnessPaddingSeconds * kSlotSampleRate);
    const std::size_t window = pad;  // 400 ms, as the padding
    const std::size_t total = samples.size() + 2 * pad;

    // The squares of the weighted signal, and a running sum over the window, read at every
    // step: the window that ends at sample n covers the samples n - window .. n - 1, with
    // silence before the start. Only the last window of squares is kept (squares[n] at
    // n % window), so a long sound costs no memory beyond its own.
    std::vector<double> squares(window);
    std::array<double, 5> v{};  // direct form II state
    double sum = 0;
    double highest = 0;
    for (std::size_t n = 0; n < total; ++n) {
        const double x = n >= pad && n - pad < samples.size() ? samples[n - pad] / 32768.0 : 0.0;
        v[0] = x - w.a[1] * v[1] - w.a[2] * v[2] - w.a[3] * v[3] - w.a[4] * v[4];
        const double y =
            w.b[0] * v[0] + w.b[1] * v[1] + w.b[2] * v[2] + w.b[3] * v[3] + w.b[4] * v[4];
        for (std::size_t i = 4; i > 0; --i) v[i] = v[i - 1];
        double& square = squares[n % window];  // squares[n - window] until now
        sum += y * y;
        if (n >= window) sum -= square;
        square = y * y;
        // Summed afresh once per window, so rounding cannot pile up over a long sound.
        if ((n + 1) % window == 0) {
            sum = 0;
            for (const double s : squares) sum += s;
        }
        if ((n + 1) % kLoudnessStepSamples == 0 || n + 1 == total) {
            highest = std::max(highest, sum);
        }
    }
    const double energy = highest / static_cast<double>(window);
    // A running sum that only ever held silence can be left with rounding dust.
    if (energy <= 1e-20) return kSilentLufs;
    return -0.691 + 10.0 * std::log10(energy);
}

}  // namespace brevik

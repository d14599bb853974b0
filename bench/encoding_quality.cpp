// How close each encoder's codes play to the prepared sound, slot by slot, on a kit of drum
// sounds made here: the original encoder, the nearest-level one, and error-feedback noise
// shaping onto the nearest encoder's levels. Prints Markdown tables; times nothing.
//
//   encoding_quality [--all] [--keep FOLDER]
//
// --all prints the per-slot table of every shaped variant, --keep writes the kit's WAV files
// into FOLDER and leaves them there.
//
// A shaped encoding would be worth shipping with its median A-weighted error 3 dB below the
// nearest encoder's and no slot's tail (unweighted or A-weighted) worse; the first table says
// how far each variant gets, and the line under it the most any shaper can gain.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/sample_code.h"
#include "core/audio/sample_encoding.h"
#include "core/audio/sound_prepare.h"
#include "core/eprom/slot_table.h"

namespace {

using namespace brevik;

constexpr double kKitRate = 44100;
constexpr double kSlotRate = 31250;
constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// The test kit: 24 drum sounds, 44.1 kHz stereo, deterministic.

// splitmix64: the same numbers on every machine.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double Signed() { return 2 * Uniform() - 1; }
    double Gauss() {
        const double u = std::max(Uniform(), 1e-300);
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * Uniform());
    }

  private:
    std::uint64_t state_;
};

// An RBJ cookbook biquad at the kit's rate.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    enum class Kind { LowPass, HighPass, BandPass };
    static Biquad Make(Kind kind, double freq, double q) {
        const double w = 2 * kPi * freq / kKitRate;
        const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
        Biquad f;
        double a0 = 1 + alpha;
        switch (kind) {
            case Kind::LowPass:
                f.b0 = (1 - c) / 2, f.b1 = 1 - c, f.b2 = (1 - c) / 2;
                break;
            case Kind::HighPass:
                f.b0 = (1 + c) / 2, f.b1 = -(1 + c), f.b2 = (1 + c) / 2;
                break;
            case Kind::BandPass:
                f.b0 = alpha, f.b1 = 0, f.b2 = -alpha;
                break;
        }
        f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
        f.b0 /= a0, f.b1 /= a0, f.b2 /= a0;
        return f;
    }
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};
using Kind = Biquad::Kind;

// An envelope: a linear attack, then a fast and a slow exponential decay summed (a cymbal's
// stick transient over its long wash; a drum has only the fast one).
struct Envelope {
    double attack = 0.0005;  // seconds
    double fast = 0.05;      // time constants, seconds
    double slow = 0;         // 0: none
    double slowLevel = 0;    // share of the slow decay at the start
    double operator()(double t) const {
        const double a = t < attack ? t / attack : 1;
        double d = (1 - slowLevel) * std::exp(-t / fast);
        if (slow > 0) d += slowLevel * std::exp(-t / slow);
        return a * d;
    }
};

// A sine whose frequency falls from `from` to `to` with time constant `sweep`.
struct Partial {
    double from, to, sweep, amp;
    Envelope env;
};

// A burst of filtered noise.
struct Noise {
    double amp = 0;
    Kind kind = Kind::BandPass;
    double freq = 1000, q = 0.7;
    Envelope env;
    int bursts = 1;  // a clap: several bursts, `gap` apart, the last one decaying
    double gap = 0;
};

struct Sound {
    std::string_view slot = {};
    double seconds = 1;
    double peakDbfs = 0;  // the file's loudest sample
    std::vector<Partial> partials = {};
    std::vector<Noise> noises = {};
    double click = 0;  // a short high click at the start (a beater, a stick)
    // Inharmonic partials spread log-uniformly over [low, high] (a cymbal's or a hi-hat's
    // metal): count, band, level, envelope.
    int metalCount = 0;
    double metalLow = 0, metalHigh = 0, metalAmp = 0;
    Envelope metalEnv = {};
};

// One channel. Both channels share the kit's seed for the sound's body; each adds its own
// share of noise, a slightly different level, and the right channel lags by a fraction of a
// millisecond, so the mix to mono colours the sound as a stereo recording's would.
std::vector<double> Channel(const Sound& s, std::uint64_t seed, int channel) {
    const auto n = static_cast<std::size_t>(s.seconds * kKitRate);
    std::vector<double> out(n, 0.0);
    const double lag = channel == 0 ? 0 : 0.00017;  // seconds
    const double gain = channel == 0 ? 1.0 : 0.93;

    Rng common(seed), own(seed * 31 + 7 + static_cast<std::uint64_t>(channel));
    for (const Noise& noise : s.noises) {
        Biquad f1 = Biquad::Make(noise.kind, noise.freq, noise.q);
        Biquad f2 = Biquad::Make(noise.kind, noise.freq, noise.q);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kKitRate - lag;
            const double white = 0.85 * common.Gauss() + 0.5 * own.Gauss();
            double env = 0;
            if (t >= 0) {
                for (int b = 0; b < noise.bursts; ++b) {
                    const double tb = t - b * noise.gap;
                    if (tb < 0) continue;
                    Envelope e = noise.env;
                    if (b + 1 < noise.bursts) e.slowLevel = 0, e.fast = noise.gap / 3;
                    env = std::max(env, e(tb));
                }
            }
            out[i] += noise.amp * env * f2(f1(white));
        }
    }
    for (const Partial& p : s.partials) {
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kKitRate - lag;
            if (t < 0) continue;
            const double f = p.to + (p.from - p.to) * std::exp(-t / p.sweep);
            phase += 2 * kPi * f / kKitRate;
            out[i] += p.amp * p.env(t) * std::sin(phase);
        }
    }
    if (s.metalCount > 0) {
        Rng metal(seed ^ 0xC0FFEEull);
        for (int k = 0; k < s.metalCount; ++k) {
            const double f = s.metalLow * std::pow(s.metalHigh / s.metalLow, metal.Uniform());
            const double start = 2 * kPi * metal.Uniform();
            const double amp = s.metalAmp * (0.4 + 0.6 * metal.Uniform()) /
                               std::sqrt(static_cast<double>(s.metalCount));
            Envelope e = s.metalEnv;
            e.fast *= 0.7 + 0.6 * metal.Uniform();  // upper partials die at their own pace
            e.slow *= 0.8 + 0.4 * metal.Uniform();
            // The channels hear the partials at slightly different strengths.
            const double tilt = 1 + 0.15 * (channel == 0 ? 1 : -1) * metal.Signed();
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / kKitRate - lag;
                if (t < 0) continue;
                out[i] += tilt * amp * e(t) * std::sin(start + 2 * kPi * f * t);
            }
        }
    }
    if (s.click > 0) {
        Biquad hp = Biquad::Make(Kind::HighPass, 3000, 0.7);
        Rng clickNoise(seed + 99);
        for (std::size_t i = 0; i < n && i < 200; ++i) {
            const double t = static_cast<double>(i) / kKitRate;
            out[i] += s.click * std::exp(-t / 0.0008) * hp(clickNoise.Signed());
        }
    }
    for (double& v : out) v *= gain;
    return out;
}

Envelope Decay(double fast, double slow = 0, double slowLevel = 0, double attack = 0.0005) {
    return Envelope{attack, fast, slow, slowLevel};
}

// One sound per slot, in slot table order, shaped so that its level falls 40 dB below its
// peak inside the slot where a real sample of its kind would.
std::vector<Sound> Kit() {
    auto kick = [](std::string_view slot, double peak, double from, double to, double tau,
                   double click) {
        return Sound{.slot = slot,
                     .seconds = 0.6,
                     .peakDbfs = peak,
                     .partials = {{from, to, 0.025, 1.0, Decay(tau)}},
                     .click = click};
    };
    auto snare = [](std::string_view slot, double peak, double tone, double tau, double wires) {
        return Sound{.slot = slot,
                     .seconds = 1.2,
                     .peakDbfs = peak,
                     .partials = {{tone * 1.2, tone, 0.01, 0.7, Decay(tau * 0.5)},
                                  {tone * 1.9, tone * 1.8, 0.01, 0.3, Decay(tau * 0.4)}},
                     .noises = {{wires, Kind::BandPass, 4500, 0.6, Decay(tau)},
                                {0.4, Kind::HighPass, 7000, 0.7, Decay(tau * 0.7)}},
                     .click = 0.3};
    };
    auto tom = [](std::string_view slot, double peak, double f, double tau) {
        return Sound{.slot = slot,
                     .seconds = 1.0,
                     .peakDbfs = peak,
                     .partials = {{f * 1.3, f, 0.04, 1.0, Decay(tau)},
                                  {f * 1.6, f * 1.5, 0.05, 0.3, Decay(tau * 0.6)}},
                     .noises = {{0.25, Kind::BandPass, 2500, 0.8, Decay(0.015)}},
                     .click = 0.2};
    };
    // Metal: noise through a filter and inharmonic partials, both with a stick transient over a
    // long wash (slowLevel of the start, time constant slow); the files run 1 to 3 s, longer
    // than the slots, so preparation cuts them as it would a real cymbal.
    auto metal = [](std::string_view slot, double seconds, double peak, Kind kind, double freq,
                    int partials, double low, double high, Envelope env) {
        return Sound{.slot = slot,
                     .seconds = seconds,
                     .peakDbfs = peak,
                     .noises = {{0.7, kind, freq, 0.7, env}},
                     .click = 0.2,
                     .metalCount = partials,
                     .metalLow = low,
                     .metalHigh = high,
                     .metalAmp = 0.7,
                     .metalEnv = env};
    };
    std::vector<Sound> kit;
    kit.push_back(kick("BD1", -0.3, 170, 52, 0.026, 0.35));
    kit.push_back(kick("BD2", -1.0, 140, 45, 0.085, 0.2));
    kit.push_back(kick("BD3", -3.0, 220, 62, 0.022, 0.6));
    kit.push_back(snare("SD1", -1.0, 185, 0.055, 1.0));
    kit.push_back(snare("SD2", -0.5, 170, 0.085, 1.2));
    kit.push_back(snare("SD3", -4.0, 330, 0.03, 0.6));
    kit.push_back(tom("TomH", -2.0, 210, 0.038));
    kit.push_back(tom("TomM", -2.0, 150, 0.05));
    kit.push_back(tom("TomL", -1.5, 100, 0.07));
    // Two square-ish tones (fundamental and third harmonic) with a fast and a slower decay.
    kit.push_back(Sound{.slot = "Cowb",
                        .seconds = 0.8,
                        .peakDbfs = -3.0,
                        .partials = {{540, 540, 1, 0.6, Decay(0.012, 0.035, 0.5)},
                                     {1620, 1620, 1, 0.2, Decay(0.01, 0.03, 0.5)},
                                     {800, 800, 1, 0.5, Decay(0.012, 0.035, 0.5)},
                                     {2400, 2400, 1, 0.15, Decay(0.01, 0.03, 0.5)}}});
    // Four bursts 11 ms apart, the last one decaying.
    kit.push_back(
        Sound{.slot = "Clps",
              .seconds = 0.8,
              .peakDbfs = -2.0,
              .noises = {{1.0, Kind::BandPass, 1200, 1.2, Decay(0.03, 0, 0, 0.001), 4, 0.011}}});
    kit.push_back(Sound{.slot = "Shak",
                        .seconds = 0.6,
                        .peakDbfs = -6.0,
                        .noises = {{1.0, Kind::HighPass, 6000, 0.9, Decay(0.028, 0, 0, 0.015)}}});
    kit.push_back(
        Sound{.slot = "Agog",
              .seconds = 0.5,
              .peakDbfs = -4.0,
              .partials = {{905, 905, 1, 0.8, Decay(0.019)}, {2570, 2570, 1, 0.3, Decay(0.012)}},
              .click = 0.1});
    kit.push_back(
        Sound{.slot = "Cong",
              .seconds = 1.0,
              .peakDbfs = -1.5,
              .partials = {{360, 320, 0.02, 1.0, Decay(0.045)}, {640, 620, 0.02, 0.2, Decay(0.02)}},
              .noises = {{0.3, Kind::BandPass, 1800, 1.0, Decay(0.01)}}});
    kit.push_back(Sound{.slot = "Tamb",
                        .seconds = 0.8,
                        .peakDbfs = -5.0,
                        .noises = {{0.6, Kind::HighPass, 8000, 0.8, Decay(0.03, 0, 0, 0.002)}},
                        .metalCount = 12,
                        .metalLow = 6500,
                        .metalHigh = 12000,
                        .metalAmp = 0.6,
                        .metalEnv = Decay(0.028, 0, 0, 0.002)});
    kit.push_back(metal("HHCL", 0.6, -4.0, Kind::HighPass, 7000, 16, 5000, 13000, Decay(0.017)));
    kit.push_back(
        metal("HHOP", 1.5, -3.0, Kind::HighPass, 6500, 16, 5000, 13000, Decay(0.03, 0.16, 0.35)));
    kit.push_back(Sound{.slot = "Timb",
                        .seconds = 1.0,
                        .peakDbfs = -1.0,
                        .partials = {{620, 600, 0.01, 1.0, Decay(0.07)},
                                     {1310, 1300, 0.01, 0.4, Decay(0.05)},
                                     {2230, 2230, 1, 0.15, Decay(0.04)}},
                        .noises = {{0.4, Kind::BandPass, 3500, 0.8, Decay(0.02)}},
                        .click = 0.2});
    // Rides: a bell partial over the metal.
    Sound ride1 =
        metal("Rid1", 2.0, -2.0, Kind::BandPass, 5000, 40, 2500, 13000, Decay(0.04, 0.2, 0.16));
    ride1.partials = {{620, 620, 1, 0.25, Decay(0.05, 0.15, 0.4)}};
    kit.push_back(ride1);
    Sound ride2 =
        metal("Rid2", 1.2, -2.5, Kind::BandPass, 6000, 40, 3000, 13500, Decay(0.035, 0.12, 0.16));
    ride2.partials = {{760, 760, 1, 0.2, Decay(0.04, 0.1, 0.4)}};
    kit.push_back(ride2);
    kit.push_back(Sound{.slot = "Clvs",
                        .seconds = 0.4,
                        .peakDbfs = -3.0,
                        .partials = {{2500, 2500, 1, 1.0, Decay(0.015)}}});
    kit.push_back(
        metal("Crs1", 3.0, -0.5, Kind::HighPass, 3000, 60, 1500, 14000, Decay(0.05, 0.3, 0.32)));
    kit.push_back(
        metal("Crs2", 1.5, -1.0, Kind::HighPass, 3500, 50, 2000, 14000, Decay(0.04, 0.12, 0.25)));
    kit.push_back(
        metal("Chna", 1.5, -1.5, Kind::BandPass, 2500, 70, 800, 9000, Decay(0.03, 0.14, 0.25)));
    return kit;
}

void WriteStereoWav(const std::string& path, const std::vector<double>& left,
                    const std::vector<double>& right, double peakDbfs) {
    double peak = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    const double gain = std::pow(10.0, peakDbfs / 20) * 32767 / peak;
    const auto frames = static_cast<std::uint32_t>(left.size());
    const std::uint32_t dataBytes = frames * 4;
    std::vector<std::uint8_t> b;
    auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    auto u16 = [&](std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto text = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    text("RIFF"), u32(36 + dataBytes), text("WAVE"), text("fmt "), u32(16), u16(1), u16(2);
    u32(44100), u32(44100 * 4), u16(4), u16(16), text("data"), u32(dataBytes);
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (double v : {left[i], right[i]}) {
            const long s = std::lround(std::clamp(v * gain, -32768.0, 32767.0));
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// ---------------------------------------------------------------------------------------------
// Measures.

// IEC 61672 A-weighting, power gain at `f` Hz (0 dB at 1 kHz).
double AWeightPower(double f) {
    const double f2 = f * f;
    const double ra = 12194.0 * 12194.0 * f2 * f2 /
                      ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                       (f2 + 12194.0 * 12194.0));
    const double gain = ra * std::pow(10.0, 2.0 / 20);
    return gain * gain;
}

void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * kPi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v, a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The A-weighted energy of x[begin, end): the segment, zero-padded to a power of two, weighted
// bin by bin by the A curve at the bin's frequency (the analog curve itself at 31250 Hz, so no
// filter design stands between it and the figures), summed as Parseval's theorem gives energy.
double WeightedEnergy(const std::vector<double>& x, std::size_t begin, std::size_t end,
                      double (*weight)(double)) {
    std::size_t m = 1;
    while (m < end - begin) m <<= 1;
    std::vector<std::complex<double>> a(m);
    for (std::size_t i = begin; i < end; ++i) a[i - begin] = x[i];
    Fft(a);
    double energy = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const double bin = static_cast<double>(std::min(k, m - k));
        energy += weight(bin * kSlotRate / static_cast<double>(m)) * std::norm(a[k]);
    }
    return energy / static_cast<double>(m);
}

double AWeightedEnergy(const std::vector<double>& x, std::size_t begin, std::size_t end) {
    return WeightedEnergy(x, begin, end, AWeightPower);
}

// 1 to 5 kHz, where the ear hears noise best.
double PresenceBand(double f) {
    return f >= 1000 && f <= 5000 ? 1.0 : 0.0;
}

double Energy(const std::vector<double>& x, std::size_t begin, std::size_t end) {
    double e = 0;
    for (std::size_t i = begin; i < end; ++i) e += x[i] * x[i];
    return e;
}

double Db(double ratio) {
    return 10 * std::log10(std::max(ratio, 1e-30));
}

// Where the tail begins. The short-term level is the RMS over the 10 ms (313 samples) ending at
// each sample (fewer at the very start); the tail is every sample from the first one after the
// level's peak whose level is more than 40 dB below that peak, to the end. The sound's length
// when it never falls that far inside the slot.
std::size_t TailStart(const std::vector<double>& x) {
    constexpr std::size_t window = 313;
    std::vector<double> level(x.size());
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += x[i] * x[i];
        if (i >= window) sum -= x[i - window] * x[i - window];
        level[i] = std::sqrt(std::max(sum, 0.0) / static_cast<double>(std::min(i + 1, window)));
    }
    const auto peak = std::max_element(level.begin(), level.end());
    const double floor = *peak * std::pow(10.0, -40.0 / 20);
    const auto tail = std::find_if(peak, level.end(), [&](double l) { return l < floor; });
    return static_cast<std::size_t>(tail - level.begin());
}

struct Figures {
    double snr = 0, tailSnr = NAN;    // dB, unweighted, against the prepared sound
    double aError = 0;                // A-weighted error over the whole sound, dBFS
    double aSnr = 0, tailASnr = NAN;  // A-weighted SNR, dB
    double aTilt = 0;  // A-weighted error energy over unweighted, dB: where the error lies
    double band = 0;   // error in 1 to 5 kHz over the whole sound, dBFS
};

// dBFS as AES17 counts it: a full-scale sine is 0 dBFS.
constexpr double kFullScaleSinePower = 32768.0 * 32768.0 / 2;

Figures Measure(const std::vector<double>& x, const std::vector<int>& played, std::size_t tail) {
    std::vector<double> e(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) e[i] = played[i] - x[i];
    const std::size_t n = x.size();
    Figures f;
    f.snr = Db(Energy(x, 0, n) / Energy(e, 0, n));
    const double aErr = AWeightedEnergy(e, 0, n);
    f.aError = Db(aErr / static_cast<double>(n) / kFullScaleSinePower);
    f.aSnr = Db(AWeightedEnergy(x, 0, n) / aErr);
    f.aTilt = Db(aErr / Energy(e, 0, n));
    f.band =
        Db(WeightedEnergy(e, 0, n, PresenceBand) / static_cast<double>(n) / kFullScaleSinePower);
    if (tail < n) {
        f.tailSnr = Db(Energy(x, tail, n) / Energy(e, tail, n));
        f.tailASnr = Db(AWeightedEnergy(x, tail, n) / AWeightedEnergy(e, tail, n));
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
// Encoders, each giving what the machine plays.

std::vector<int> PlayOriginal(const std::vector<std::int16_t>& x) {
    std::vector<int> out;
    for (std::int16_t s : x) out.push_back(DecodeSample(EncodeSample(s)));
    return out;
}

int NearestLevel(double v) {
    const long r = std::lround(std::clamp(v, -32768.0, 32767.0));
    return DecodeSample(EncodeSampleNearest(static_cast<std::int16_t>(r)));
}

std::vector<int> PlayNearest(const std::vector<std::int16_t>& x) {
    std::vector<int> out;
    for (std::int16_t s : x) out.push_back(NearestLevel(s));
    return out;
}

// An error-feedback shaper: the noise transfer function is 1 + c1 z^-1 + ... + cp z^-p.
struct Shaper {
    std::string name;
    std::string design;
    std::vector<double> c;
    // Shaping only where a sample within `gateReach` samples either side reaches `gateLevel`;
    // elsewhere the nearest level, and the fed-back error starts from zero again. 0: always.
    int gateLevel = 0;
    int gateReach = 0;
    // Triangular dither of this many PCM units peak where the gate is shut (0: none).
    double tailDither = 0;
};

// The largest error fed back: a little more than half the widest step between levels (177 at
// full scale), so a sample pushed against full scale cannot wind the filter up.
constexpr double kErrorClamp = 128;

std::vector<bool> GateOpen(const std::vector<std::int16_t>& x, int level, int reach) {
    const std::size_t n = x.size();
    std::vector<bool> open(n, level == 0);
    if (level == 0) return open;
    // Distance to the nearest loud sample before and after, in two passes.
    std::vector<long> last(n), next(n);
    long seen = -1000000000;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(static_cast<int>(x[i])) >= level) seen = static_cast<long>(i);
        last[i] = seen;
    }
    seen = 2000000000;
    for (std::size_t i = n; i-- > 0;) {
        if (std::abs(static_cast<int>(x[i])) >= level) seen = static_cast<long>(i);
        next[i] = seen;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = static_cast<long>(i);
        open[i] = at - last[i] <= reach || next[i] - at <= reach;
    }
    return open;
}

std::vector<int> PlayShaped(const std::vector<std::int16_t>& x, const Shaper& s) {
    const std::vector<bool> open = GateOpen(x, s.gateLevel, s.gateReach);
    std::vector<double> err(s.c.size(), 0.0);  // err[0] the newest
    std::vector<int> out;
    Rng dither(12345);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!open[i]) {
            std::fill(err.begin(), err.end(), 0.0);
            double v = x[i];
            if (s.tailDither > 0 && x[i] != 0)
                v += s.tailDither * (dither.Uniform() - dither.Uniform());
            out.push_back(NearestLevel(v));
            continue;
        }
        // With e[n] = y[n] - v[n], y = x + e[n] + c1 e[n-1] + ...: the shaper's filter on e.
        double v = x[i];
        for (std::size_t k = 0; k < s.c.size(); ++k) v += s.c[k] * err[k];
        const int y = NearestLevel(v);
        if (!err.empty()) {
            std::rotate(err.rbegin(), err.rbegin() + 1, err.rend());
            err[0] = std::clamp(y - v, -kErrorClamp, kErrorClamp);
        }
        out.push_back(y);
    }
    return out;
}

// The monic polynomial A(z) = 1 + a1 z^-1 + ... + ap z^-p that minimises the integral of
// weight(f) |A(f)|^2 over 0..fs/2: linear prediction of a process whose spectrum is the weight,
// by Levinson-Durbin. As the noise transfer function it puts the least weighted noise out; it
// is minimum phase, so the feedback loop is stable. The weight is floored at `floorDb` below
// its peak, which bounds how far the noise may rise where the weight is small.
std::vector<double> DesignShaper(double (*weightDb)(double), int order, double floorDb) {
    constexpr int grid = 4096;
    std::vector<double> w(grid);
    double top = -1e9;
    for (int i = 0; i < grid; ++i) {
        const double f = (i + 0.5) * kSlotRate / 2 / grid;
        w[static_cast<std::size_t>(i)] = weightDb(f);
        top = std::max(top, w[static_cast<std::size_t>(i)]);
    }
    std::vector<double> r(static_cast<std::size_t>(order) + 1, 0.0);
    for (int i = 0; i < grid; ++i) {
        const double f = (i + 0.5) * kSlotRate / 2 / grid;
        const double p =
            std::pow(10.0, std::max(w[static_cast<std::size_t>(i)], top + floorDb) / 10);
        for (int k = 0; k <= order; ++k) {
            r[static_cast<std::size_t>(k)] += p * std::cos(2 * kPi * f * k / kSlotRate);
        }
    }
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    a[0] = 1;
    double err = r[0];
    for (std::size_t m = 1; m <= static_cast<std::size_t>(order); ++m) {
        double acc = r[m];
        for (std::size_t k = 1; k < m; ++k) acc += a[k] * r[m - k];
        const double kappa = -acc / err;
        std::vector<double> prev = a;
        for (std::size_t k = 1; k < m; ++k) a[k] = prev[k] + kappa * prev[m - k];
        a[m] = kappa;
        err *= 1 - kappa * kappa;
    }
    return {a.begin() + 1, a.end()};
}

double AWeightDb(double f) {
    return 10 * std::log10(AWeightPower(f));
}

// The ear's sensitivity as the inverse of its threshold in quiet (Terhardt's formula): most
// sensitive around 3 to 4 kHz, far less at the ends, the shape the E- and F-weighted shapers
// of mastering tools follow.
double EarWeightDb(double f) {
    const double k = std::max(f, 20.0) / 1000;
    return -(3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) +
             1e-3 * k * k * k * k);
}

// |NTF|^2 in dB at f.
double NtfDb(const std::vector<double>& c, double f) {
    std::complex<double> h = 1;
    for (std::size_t k = 0; k < c.size(); ++k) {
        h += c[k] * std::polar(1.0, -2 * kPi * f * static_cast<double>(k + 1) / kSlotRate);
    }
    return 10 * std::log10(std::norm(h));
}

// What a shaper gains in A-weighted noise over no shaping when the quantiser's error is white:
// the A-weighted power of white noise over that of white noise through the shaper, 0..fs/2.
double WhiteNoiseGainDb(const std::vector<double>& c) {
    double flat = 0, shaped = 0;
    for (int i = 0; i < 4096; ++i) {
        const double f = (i + 0.5) * kSlotRate / 2 / 4096;
        flat += AWeightPower(f);
        shaped += AWeightPower(f) * std::pow(10.0, NtfDb(c, f) / 10);
    }
    return Db(flat / shaped);
}

// The most any shaper can gain there (noise in inverse proportion to the weight, no limit on
// order or on how loud the noise grows where the weight is small): the arithmetic over the
// geometric mean of the A weight, as the noise's log-spectrum cannot average below zero.
double IdealWhiteNoiseGainDb() {
    double arithmetic = 0, logSum = 0;
    constexpr int grid = 1 << 16;
    for (int i = 0; i < grid; ++i) {
        const double w = AWeightPower((i + 0.5) * kSlotRate / 2 / grid);
        arithmetic += w / grid;
        logSum += std::log(w) / grid;
    }
    return Db(arithmetic / std::exp(logSum));
}

// A-weighted over unweighted power of white noise at 31250 Hz, dB.
double WhiteNoiseTiltDb() {
    double sum = 0;
    for (int i = 0; i < 4096; ++i) sum += AWeightPower((i + 0.5) * kSlotRate / 2 / 4096) / 4096;
    return Db(sum);
}

std::string Coefficients(const std::vector<double>& c) {
    std::string s;
    char buf[32];
    for (double v : c) {
        std::snprintf(buf, sizeof buf, "%s%.3f", s.empty() ? "" : " ", v);
        s += buf;
    }
    return s;
}

std::vector<Shaper> Shapers() {
    // The gate: shaping only around samples at 2,944 and more, where the level steps first grow
    // past the finest step (16) of the quiet range; quiet tails keep the nearest level.
    constexpr int gate = 2944;
    constexpr int reach = 63;  // 2 ms
    std::vector<Shaper> list;
    auto add = [&](const char* name, const char* gated, const char* design, std::vector<double> c) {
        list.push_back({name, design, c});
        list.push_back({gated, std::string(design) + ", gated", c, gate, reach});
    };
    add("diff1", "diff1+gate", "first difference 1 - z^-1", {-1.0});
    add("A1", "A1+gate", "A-weighted LPC order 1", DesignShaper(AWeightDb, 1, -30));
    add("A4", "A4+gate", "A-weighted LPC order 4, floor -20 dB", DesignShaper(AWeightDb, 4, -20));
    add("A8", "A8+gate", "A-weighted LPC order 8, floor -20 dB", DesignShaper(AWeightDb, 8, -20));
    add("A12f50", "A12f50+gate", "A-weighted LPC order 12, floor -50 dB",
        DesignShaper(AWeightDb, 12, -50));
    add("E9", "E9+gate", "ear-weighted (threshold) LPC order 9, floor -30 dB",
        DesignShaper(EarWeightDb, 9, -30));
    list.push_back({"A8+gate+dither", "A8 gated, TPDF dither (+-16) where the gate is shut",
                    DesignShaper(AWeightDb, 8, -20), gate, reach, 16});
    return list;
}

// ---------------------------------------------------------------------------------------------

struct SlotResult {
    std::string slot;
    std::size_t length = 0, tail = 0;
    Figures original, nearest;
    std::vector<Figures> shaped;  // by shaper
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return NAN;
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string Num(double v) {
    if (std::isnan(v)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

struct Verdict {
    double medianGain;      // median over slots of nearest's A-weighted error minus this one's
    double medianBandGain;  // the same for the error in 1 to 5 kHz
    double worstTail;       // the least of this one's tail SNR minus nearest's
    double worstTailA;      // the same A-weighted
    bool meetsBar;
};

Verdict Judge(const std::vector<SlotResult>& results, std::size_t v) {
    std::vector<double> gains;
    std::vector<double> bandGains;
    Verdict d{0, 0, INFINITY, INFINITY, false};
    for (const SlotResult& r : results) {
        gains.push_back(r.nearest.aError - r.shaped[v].aError);
        bandGains.push_back(r.nearest.band - r.shaped[v].band);
        if (r.tail < r.length) {
            d.worstTail = std::min(d.worstTail, r.shaped[v].tailSnr - r.nearest.tailSnr);
            d.worstTailA = std::min(d.worstTailA, r.shaped[v].tailASnr - r.nearest.tailASnr);
        }
    }
    d.medianGain = Median(gains);
    d.medianBandGain = Median(bandGains);
    d.meetsBar = d.medianGain >= 3 && d.worstTail >= 0 && d.worstTailA >= 0;
    return d;
}

void PrintSlotTable(const std::vector<SlotResult>& results, std::size_t v, const Shaper& s) {
    std::printf("\n### Per slot: original, nearest, %s (%s)\n\n", s.name.c_str(), s.design.c_str());
    std::printf(
        "SNR against the prepared sound, dB; tail: from where the 10 ms level is 40 dB "
        "below its peak; A err: A-weighted error, dBFS (full-scale sine = 0); A SNR: "
        "A-weighted SNR, dB.\n\n");
    std::printf(
        "| slot | samples | tail samples "
        "| SNR orig | SNR near | SNR shaped "
        "| tail orig | tail near | tail shaped "
        "| A err orig | A err near | A err shaped "
        "| A SNR tail orig | A SNR tail near | A SNR tail shaped |\n");
    std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    std::vector<std::vector<double>> columns(12);
    for (const SlotResult& r : results) {
        const Figures& o = r.original;
        const Figures& n = r.nearest;
        const Figures& x = r.shaped[v];
        const double row[12] = {o.snr,    n.snr,    x.snr,    o.tailSnr,  n.tailSnr,  x.tailSnr,
                                o.aError, n.aError, x.aError, o.tailASnr, n.tailASnr, x.tailASnr};
        std::printf("| %s | %zu | %zu |", r.slot.c_str(), r.length, r.length - r.tail);
        for (int c = 0; c < 12; ++c) {
            std::printf(" %s |", Num(row[c]).c_str());
            if (!std::isnan(row[c])) columns[static_cast<std::size_t>(c)].push_back(row[c]);
        }
        std::printf("\n");
    }
    // Worst: the lowest SNR, the highest error level.
    for (int pass = 0; pass < 2; ++pass) {
        std::printf("| **%s** | | |", pass == 0 ? "median" : "worst");
        for (int c = 0; c < 12; ++c) {
            const auto& col = columns[static_cast<std::size_t>(c)];
            const bool isError = c >= 6 && c < 9;
            const double value = pass == 0 ? Median(col)
                                 : isError ? *std::max_element(col.begin(), col.end())
                                           : *std::min_element(col.begin(), col.end());
            std::printf(" %s |", Num(value).c_str());
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool all = false;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--all") {
            all = true;
        } else if (arg == "--keep" && i + 1 < argc) {
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--all] [--keep FOLDER]\n", argv[0]);
            return 2;
        }
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = keep;
    if (keep.empty()) {
        // A folder of its own, so two runs at once do not share files.
        std::random_device random;
        do {
            folder =
                fs::temp_directory_path() / ("brevik_encoding_quality_" + std::to_string(random()));
        } while (!fs::create_directory(folder, ec) && !ec);
    } else {
        fs::create_directories(folder, ec);
    }
    if (ec) {
        std::fprintf(stderr, "cannot make %s: %s\n", folder.string().c_str(), ec.message().c_str());
        return 1;
    }

    // The kit goes when the program ends, unless it was asked to stay.
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } cleanup{keep.empty() ? folder : fs::path()};

    const std::vector<Sound> kit = Kit();
    const std::vector<Shaper> shapers = Shapers();
    std::vector<SlotResult> results;
    for (std::size_t s = 0; s < kit.size(); ++s) {
        const Sound& sound = kit[s];
        const int slot = FindSlot(sound.slot);
        if (slot < 0) {
            std::fprintf(stderr, "no slot %s\n", std::string(sound.slot).c_str());
            return 1;
        }
        const std::string path = (folder / (std::string(sound.slot) + ".wav")).string();
        const std::uint64_t seed = 1000 + s;
        WriteStereoWav(path, Channel(sound, seed, 0), Channel(sound, seed, 1), sound.peakDbfs);

        PrepareOptions options;
        options.fitBytes = SlotTable[static_cast<std::size_t>(slot)].CapacityBytes;
        auto prepared = PrepareSamples(path, options);
        if (!prepared) {
            std::fprintf(stderr, "%s\n", prepared.error().c_str());
            return 1;
        }
        const std::vector<std::int16_t>& pcm = *prepared;
        const std::vector<double> x(pcm.begin(), pcm.end());
        SlotResult r;
        r.slot = std::string(sound.slot);
        r.length = x.size();
        r.tail = TailStart(x);
        r.original = Measure(x, PlayOriginal(pcm), r.tail);
        r.nearest = Measure(x, PlayNearest(pcm), r.tail);
        for (const Shaper& sh : shapers)
            r.shaped.push_back(Measure(x, PlayShaped(pcm, sh), r.tail));
        results.push_back(r);
    }

    std::printf("## Encoding quality on the generated kit (24 slots, prepared with fitBytes)\n\n");
    std::printf("### Shapers (noise transfer 1 + c1 z^-1 + ...)\n\n");
    std::printf(
        "| variant | design | c1..cp | NTF at 50 Hz / 1 k / 3 k / 8 k / 15 k, dB | median A err "
        "gain over nearest, dB | median 1-5 kHz error gain | worst tail SNR vs nearest | worst A "
        "tail SNR vs nearest | "
        "median SNR | A gain on white error, dB | bar "
        "|\n|---|---|---|---|--:|--:|--:|--:|--:|--:|---|\n");
    std::size_t best = 0;
    double bestGain = -1e9;
    bool bestMeets = false;
    for (std::size_t v = 0; v < shapers.size(); ++v) {
        const Shaper& sh = shapers[v];
        const Verdict d = Judge(results, v);
        std::vector<double> snr;
        for (const SlotResult& r : results) snr.push_back(r.shaped[v].snr);
        std::printf(
            "| %s | %s | %s | %s / %s / %s / %s / %s | %s | %s | %s | %s | %s | %s | %s |\n",
            sh.name.c_str(), sh.design.c_str(), Coefficients(sh.c).c_str(),
            Num(NtfDb(sh.c, 50)).c_str(), Num(NtfDb(sh.c, 1000)).c_str(),
            Num(NtfDb(sh.c, 3000)).c_str(), Num(NtfDb(sh.c, 8000)).c_str(),
            Num(NtfDb(sh.c, 15000)).c_str(), Num(d.medianGain).c_str(),
            Num(d.medianBandGain).c_str(), Num(d.worstTail).c_str(), Num(d.worstTailA).c_str(),
            Num(Median(snr)).c_str(), Num(WhiteNoiseGainDb(sh.c)).c_str(),
            d.meetsBar ? "**meets**" : "fails");
        // The best: one that meets the bar before one that does not, then the larger gain.
        if ((d.meetsBar && !bestMeets) || (d.meetsBar == bestMeets && d.medianGain > bestGain)) {
            best = v, bestGain = d.medianGain, bestMeets = d.meetsBar;
        }
    }
    std::printf(
        "\nBar: median A-weighted error at least 3 dB below nearest's, and no slot's tail "
        "SNR (unweighted and A-weighted) below nearest's.\n");
    std::vector<double> tilt;
    for (const SlotResult& r : results) tilt.push_back(r.nearest.aTilt);
    std::printf(
        "\nThe most any shaper gains in A-weighted noise when the error is white: %.1f dB. "
        "Nearest's error, A-weighted against unweighted: median %.1f dB over the slots; "
        "white noise's: %.1f dB.\n",
        IdealWhiteNoiseGainDb(), Median(tilt), WhiteNoiseTiltDb());
    PrintSlotTable(results, best, shapers[best]);
    if (all) {
        for (std::size_t v = 0; v < shapers.size(); ++v) {
            if (v != best) PrintSlotTable(results, v, shapers[v]);
        }
    }
    return 0;
}

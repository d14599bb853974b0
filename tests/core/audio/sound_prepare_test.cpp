#include "core/audio/sound_prepare.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/audio/sound_check.h"
#include "core/audio/sound_libraries.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_table.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;

std::vector<std::int16_t> SamplesOf(const std::vector<std::uint8_t>& wav) {
    std::vector<std::int16_t> s;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(test::Le16(wav, i)));
    return s;
}

double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Strength of frequency hz in s (Goertzel), relative to the signal's RMS.
double Strength(const std::vector<std::int16_t>& s, double hz, std::size_t from, std::size_t to) {
    double w = 2 * M_PI * hz / kSlotSampleRate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return std::sqrt(2 * power) / double(to - from);
}

struct Format {
    const char* testName;  // the case's name in the test list
    const char* name;
    const char* file;
    int format;
    int rate;
    int channels;
};

// A failing case names its format, not the bytes of the struct.
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.testName;
}

class PrepareFormats : public ::testing::TestWithParam<Format> {};

TEST_P(PrepareFormats, SineComesOutAt1kHzAtTheSameLevelWithThePlainHeader) {
    const Format f = GetParam();
    TempDir dir;
    const double amplitude = 0.5;
    test::WriteSound(dir / f.file, f.format, f.rate, f.channels,
                     test::Sine(1000, amplitude, f.rate, f.channels, 0.5));
    std::string out = dir / "prepared.wav";
    std::string error;
    ASSERT_TRUE(test::Worked(PrepareSound(dir / f.file, out, {}), &error)) << error;

    auto wav = ReadBytes(out);
    auto samples = SamplesOf(wav);
    EXPECT_NEAR(static_cast<double>(samples.size()), 15625.0, 2.0);  // 0.5 s at 31250 Hz
    auto header = WavHeader44(kSlotSampleRate, static_cast<std::uint32_t>(samples.size() * 2));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), wav.begin()));
    EXPECT_EQ(wav.size(), 44 + samples.size() * 2);

    std::size_t from = 1000, to = samples.size() - 1000;
    double level = 20 * std::log10(Rms(samples, from, to) / (amplitude / std::sqrt(2.0) * 32768));
    EXPECT_NEAR(level, 0.0, 0.1) << f.name;
    EXPECT_GT(Strength(samples, 1000, from, to), 0.95 * Rms(samples, from, to)) << f.name;
    EXPECT_LT(Strength(samples, 1100, from, to), 0.05 * Rms(samples, from, to)) << f.name;

    // The slot check has nothing to say about it.
    SoundHeaderCheck check = CheckSoundHeader(out, SlotTable[FindSlot("Crs1")].CapacityBytes);
    EXPECT_TRUE(check.notes.empty()) << f.name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PrepareFormats,
    ::testing::Values(
        Format{"Wav48kStereo24", "48 kHz stereo 24-bit WAV", "a.wav",
               SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2},
        Format{"Wav44k1MonoFloat", "44.1 kHz mono float WAV", "b.wav",
               SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1},
        Format{"Wav22k05Mono8", "8-bit WAV", "c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1},
        Format{"Aiff44k1Stereo16", "AIFF", "d.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2},
        Format{"Flac48kMono16", "FLAC", "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1},
        Format{"Wav31250Mono16", "31250 Hz 16-bit mono", "f.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               31250, 1}),
    [](const auto& param) { return std::string(param.param.testName); });

// The frequency of a steady tone, from its rising zero crossings (interpolated) over the
// middle of the sound.
double ToneFrequency(const std::vector<std::int16_t>& s) {
    double first = -1, last = -1;
    int periods = -1;
    for (std::size_t i = s.size() / 10; i + 1 < s.size() * 9 / 10; ++i) {
        if (s[i] < 0 && s[i + 1] >= 0) {
            const double at = double(i) + double(-s[i]) / double(s[i + 1] - s[i]);
            if (first < 0) first = at;
            last = at;
            ++periods;
        }
    }
    return periods > 0 ? periods * kSlotSampleRate / (last - first) : 0;
}

struct PitchCase {
    double semitones;
    int rate;  // of the source
};

// Played at 31250 Hz, a sound pitched by s semitones sounds 2^(s/12) times higher and is as
// much shorter, whatever the source's rate (at 31250 Hz only the pitch resamples it).
TEST(Prepare, PitchChangesFrequencyAndLengthTogether) {
    const PitchCase cases[] = {{7, 44100}, {-12, 44100}, {3.5, 48000}, {-5, 31250}, {0, 44100}};
    for (const PitchCase& c : cases) {
        TempDir dir;
        test::WriteSound(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, 1,
                         test::Sine(440, 0.5, c.rate, 1, 1.0));
        PrepareOptions options;
        options.pitchSemitones = c.semitones;
        ASSERT_TRUE(PrepareSound(dir / "tone.wav", dir / "out.wav", options)) << c.semitones;
        const auto samples = SamplesOf(ReadBytes(dir / "out.wav"));
        const double factor = std::pow(2.0, c.semitones / 12.0);
        EXPECT_NEAR(ToneFrequency(samples), 440 * factor, 440 * factor * 0.01) << c.semitones;
        EXPECT_NEAR(double(samples.size()), 31250 / factor, 31250 / factor * 0.02) << c.semitones;
    }
}

// A sound pitched down grows longer; the fit to the slot comes after, so it is still cut to
// the slot with its fade-out.
TEST(Prepare, PitchComesBeforeTheFit) {
    TempDir dir;
    const SoundSlot& bd1 = SlotTable[FindSlot("BD1")];
    const double seconds = 0.75 * bd1.CapacityBytes / 2 / 31250.0;  // fits; twice as long does not
    test::WriteSound(dir / "kick.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1,
                     test::Sine(100, 0.8, 31250, 1, seconds));
    PrepareOptions options;
    options.pitchSemitones = -12;
    options.fitBytes = bd1.CapacityBytes;
    ASSERT_TRUE(PrepareSound(dir / "kick.wav", dir / "low.wav", options));
    const auto samples = SamplesOf(ReadBytes(dir / "low.wav"));
    EXPECT_EQ(samples.size() * 2, bd1.CapacityBytes);
    EXPECT_EQ(samples.back(), 0);
}

// A pitch outside two octaves is refused, and a sound pitched down past the longest sound
// preparation takes is refused before it is read whole.
TEST(Prepare, PitchOutOfRangeOrTooLongIsRefused) {
    TempDir dir;
    test::WriteSound(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1,
                     test::Sine(440, 0.5, 31250, 1, 16.0));
    for (double semitones : {24.5, -25.0, std::nan("")}) {
        PrepareOptions options;
        options.pitchSemitones = semitones;
        std::string error;
        EXPECT_FALSE(
            test::Worked(PrepareSound(dir / "tone.wav", dir / "out.wav", options), &error));
        EXPECT_NE(error.find("semitones"), std::string::npos) << error;
    }
    PrepareOptions down;
    down.pitchSemitones = -24;  // 16 s become 64 s
    std::string error;
    EXPECT_FALSE(test::Worked(PrepareSound(dir / "tone.wav", dir / "out.wav", down), &error));
    EXPECT_NE(error.find("longer than 60 seconds"), std::string::npos) << error;
    EXPECT_FALSE(test::Exists(dir / "out.wav"));
}

TEST(Prepare, ChunkBeforeTheDataIsDropped) {
    TempDir dir;
    test::WavFixture fixture;
    fixture.rate = 31250;
    fixture.samples = {1000, -1000, 2000};
    auto bytes = test::WavBytes(fixture);
    // Move a LIST chunk between "fmt " and "data" and fix the RIFF size.
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    std::uint32_t riff = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    test::WriteBytes(dir / "list.wav", bytes);
    ASSERT_TRUE(PrepareSound(dir / "list.wav", dir / "out.wav", {}));
    EXPECT_EQ(SamplesOf(ReadBytes(dir / "out.wav")),
              (std::vector<std::int16_t>{1000, -1000, 2000}));
}

TEST(Prepare, FittedSoundIsExactlyTheCapacityAndEndsAtSilence) {
    TempDir dir;
    test::WriteSound(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                     test::Sine(440, 0.8, 44100, 1, 1.0));
    const SoundSlot& bd1 = SlotTable[FindSlot("BD1")];
    PrepareOptions options;
    options.fitBytes = bd1.CapacityBytes;
    ASSERT_TRUE(PrepareSound(dir / "long.wav", dir / "fit.wav", options));
    auto samples = SamplesOf(ReadBytes(dir / "fit.wav"));
    ASSERT_EQ(samples.size() * 2, bd1.CapacityBytes);
    EXPECT_EQ(samples.back(), 0);
    // The fade is gradual: no step near the end larger than the sine's own steps.
    for (std::size_t i = samples.size() - kFitFadeSamples; i < samples.size(); ++i) {
        EXPECT_LT(std::abs(samples[i] - samples[i - 1]), 2500) << i;
    }
    EXPECT_TRUE(CheckSoundHeader(dir / "fit.wav", bd1.CapacityBytes).notes.empty());
}

TEST(Prepare, NormaliseSetsThePeak) {
    TempDir dir;
    test::WriteSound(dir / "quiet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1,
                     test::Sine(1000, 0.1, 31250, 1, 0.2));
    PrepareOptions options;
    options.normalizeDbfs = -1.0;
    ASSERT_TRUE(PrepareSound(dir / "quiet.wav", dir / "loud.wav", options));
    int peak = 0;
    for (auto s : SamplesOf(ReadBytes(dir / "loud.wav"))) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(20 * std::log10(peak / 32768.0), -1.0, 0.01);
}

TEST(Prepare, UnreadableInputGivesClearErrorAndWritesNothing) {
    TempDir dir;
    test::WriteText(dir / "notes.wav", "this is not a sound");
    const std::pair<std::string, std::string> cases[] = {{dir / "notes.wav", "notes.wav"},
                                                         {dir / "missing.flac", "missing.flac"},
                                                         {dir.path(), dir.path()}};
    for (const auto& [input, named] : cases) {
        std::string error;
        EXPECT_FALSE(test::Worked(PrepareSound(input, dir / "out.wav", {}), &error)) << input;
        EXPECT_NE(error.find(named), std::string::npos) << error;
        EXPECT_FALSE(test::Exists(dir / "out.wav"));
    }
}

// The real libraries, for the stand-ins below.
const SoundLibraries* gRealLibraries = nullptr;
int gBlocksRead = 0;

// A read that fails after the first block (a disk or a network share giving up midway) is a
// failure naming the file, never a shorter sound; the same file read whole is the whole sound.
TEST(Prepare, ReadErrorMidwayIsAFailureNamingTheFile) {
    TempDir dir;
    const std::string path = dir / "long.wav";
    test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1,
                     test::Sine(100, 0.5, 48000, 1, 1.0));
    Result<const SoundLibraries*> real = LoadSoundLibraries();
    ASSERT_TRUE(real) << real.error();
    gRealLibraries = *real;
    gBlocksRead = 0;
    SoundLibraries failing = **real;
    failing.sfReadfFloat = [](SNDFILE* file, float* frames, sf_count_t count) -> sf_count_t {
        return ++gBlocksRead == 1 ? gRealLibraries->sfReadfFloat(file, frames, count) : 0;
    };
    failing.sfError = [](SNDFILE* file) -> int {
        return gBlocksRead > 1 ? SF_ERR_SYSTEM : gRealLibraries->sfError(file);
    };
    failing.sfStrerror = [](SNDFILE* file) -> const char* {
        return gBlocksRead > 1 ? "Input/output error" : gRealLibraries->sfStrerror(file);
    };

    std::vector<float> out;
    std::uint64_t nonFinite = 0;
    Status read = ReadMono31250(failing, path, out, nonFinite);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Could not read " + path + ": Input/output error");
    EXPECT_EQ(gBlocksRead, 2);

    std::vector<float> whole;
    ASSERT_TRUE(ReadMono31250(**real, path, whole, nonFinite));
    EXPECT_NEAR(static_cast<double>(whole.size()), 31250.0, 2.0);
}

TEST(Prepare, PreparedNameIsTheSourceNameAt31250) {
    EXPECT_EQ(PreparedName("/a/b/Kick Drum.aiff"), "Kick Drum_31250.wav");
    EXPECT_EQ(PreparedName("/a/b.c/kick"), "kick_31250.wav");
    // Cut to fit a slot: the slot's key tells two fittings of one source apart.
    EXPECT_EQ(PreparedName("/a/b/kick.aiff", "BD1"), "kick_BD1_31250.wav");
    EXPECT_EQ(PreparedName("/a/b/kick.aiff", ""), "kick_31250.wav");
}

}  // namespace
// A FLAC stream header alone, 130 bytes: STREAMINFO claiming `totalSamples` at `rate` Hz, mono,
// 16-bit, and no audio after it.
std::vector<std::uint8_t> FlacHeaderClaiming(std::uint32_t rate, std::uint64_t totalSamples) {
    std::vector<std::uint8_t> b = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};  // last block, 34 bytes
    auto put = [&](std::uint64_t value, int bytes) {
        for (int k = bytes - 1; k >= 0; --k)
            b.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    };
    put(4096, 2);  // min block size
    put(4096, 2);  // max block size
    put(0, 3);     // min frame size
    put(0, 3);     // max frame size
    // 20 bits rate, 3 bits channels-1, 5 bits bits-1, 36 bits total samples
    const std::uint64_t packed = (std::uint64_t{rate} << 44) | (std::uint64_t{0} << 41) |
                                 (std::uint64_t{15} << 36) | (totalSamples & 0xFFFFFFFFFull);
    put(packed, 8);
    b.insert(b.end(), 16, 0);  // MD5
    b.resize(130, 0);
    return b;
}

// A header that claims hours of sound, or a rate of 1 Hz that makes a few bytes into hours
// at 31250 Hz, is refused before memory is spent on it; nothing is written.
TEST(Prepare, SoundsFarLongerThanAnySlotAreRefusedBeforeTheyAreRead) {
    TempDir dir;
    test::WriteBytes(dir / "claims.flac", FlacHeaderClaiming(1, (1ull << 28) - 1));
    test::WavFixture slow;
    slow.rate = 1;
    slow.samples.assign(8192, 1000);  // 16 KiB of samples at 1 Hz: 8,192 seconds
    test::WriteWav(dir / "slow.wav", slow);
    test::WriteSound(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                     std::vector<float>(8000 * 61, 0.25f));  // 61 seconds
    for (const char* name : {"claims.flac", "slow.wav", "long.wav"}) {
        std::string error;
        EXPECT_FALSE(test::Worked(PrepareSound(dir / name, dir / "out.wav", {}), &error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_NE(error.find("longer than 60 seconds"), std::string::npos) << error;
        EXPECT_FALSE(test::Exists(dir / "out.wav"));
    }
    // Just inside the limit is prepared: a long recording can still be cut to a slot.
    test::WriteSound(dir / "minute.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1,
                     std::vector<float>(31250 * 59, 0.25f));
    PrepareOptions fit;
    fit.fitBytes = SlotTable[static_cast<std::size_t>(FindSlot("Crs1"))].CapacityBytes;
    EXPECT_TRUE(PrepareSound(dir / "minute.wav", dir / "out.wav", fit));
}

// Float files can hold NaN and infinities: they count as silence, for the peak too, and
// are counted.
TEST(Prepare, SamplesThatAreNoNumbersBecomeSilenceAndAreCounted) {
    TempDir dir;
    std::vector<float> frames = test::Sine(1000, 0.5, 31250, 1, 0.05);
    frames[10] = std::numeric_limits<float>::infinity();
    frames[20] = -std::numeric_limits<float>::infinity();
    frames[30] = std::numeric_limits<float>::quiet_NaN();
    test::WriteSound(dir / "odd.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 31250, 1, frames);
    PrepareOptions options;
    options.normalizeDbfs = -1.0;
    PrepareReport report;
    ASSERT_TRUE(PrepareSound(dir / "odd.wav", dir / "out.wav", options, &report));
    EXPECT_EQ(report.nonFiniteSamples, 3u);
    EXPECT_EQ(report.shape.clipped, 0u);
    const auto samples = SamplesOf(ReadBytes(dir / "out.wav"));
    ASSERT_EQ(samples.size(), frames.size());
    EXPECT_EQ(samples[10], 0);
    EXPECT_EQ(samples[30], 0);
    int peak = 0;
    for (auto v : samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(20 * std::log10(peak / 32768.0), -1.0, 0.01);  // the sine's peak, not silence
}

namespace {

// What shaping clamps and cuts, counted exactly on samples whose 16-bit values are known.
TEST(Prepare, ShapingCountsTheClampedSamplesAndTheCut) {
    struct Case {
        const char* name;
        std::vector<float> mono;
        std::optional<double> normalizeDbfs;
        std::optional<std::uint32_t> fitBytes;
        std::uint64_t clipped;
        double peakDb;            // of the clamped samples, over full scale
        const char* clippedText;  // ClippedText, when the case gives one
    };
    std::vector<float> longer(200, 0.1f);  // cut to 180 samples, the last 156 faded
    longer[0] = 1.5f;
    const Case cases[] = {
        {"within 16 bits", {0.5f, -1.0f, 32767.0f / 32768, 0}, {}, {}, 0, 0, ""},
        {"over full scale both ways (1.05 rounds to 34406)",
         {1.05f, -1.02f, 0.2f, -1.0f},
         {},
         {},
         2,
         20 * std::log10(34406.0 / 32768),
         "2 samples clipped, the loudest 0.4 dB over full scale"},
        {"a positive full scale is one step over 16 bits",
         {1.0f, 0.5f},
         {},
         {},
         1,
         0,
         "1 sample clipped, at full scale"},
        {"one sample well over",
         {-1.5f},
         {},
         {},
         1,
         20 * std::log10(1.5),
         "1 sample clipped, 3.5 dB over full scale"},
        {"normalising to 0 dBFS clamps nothing", {1.05f, -0.5f}, 0.0, {}, 0, 0, nullptr},
        {"normalising a loud float clamps nothing", {2.0f, -1.5f}, -1.0, {}, 0, 0, nullptr},
        {"what the cut removes is not counted", {0.1f, 1.5f, 1.5f}, {}, 2, 0, 0, nullptr},
        {"what the cut keeps before its fade is",
         longer,
         {},
         360,
         1,
         20 * std::log10(1.5),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareOptions options;
        options.normalizeDbfs = c.normalizeDbfs;
        options.fitBytes = c.fitBytes;
        ShapeReport report;
        const std::vector<std::int16_t> samples = ShapePreparedSamples(c.mono, options, &report);
        EXPECT_EQ(report.clipped, c.clipped);
        EXPECT_NEAR(report.clippedPeakDb, c.peakDb, 1e-4);
        if (c.clippedText) {
            EXPECT_EQ(ClippedText(report), c.clippedText);
        }
        if (c.clipped == 0) {
            EXPECT_EQ(ClippedText(report), "");
        }
        EXPECT_EQ(report.samples, samples.size());
        EXPECT_EQ(report.fullSamples, c.mono.size());
        EXPECT_EQ(report.Cut(), c.fitBytes && *c.fitBytes / 2 < c.mono.size());
        if (c.normalizeDbfs) {
            int peak = 0;
            for (const std::int16_t v : samples) peak = std::max(peak, std::abs(int(v)));
            EXPECT_NEAR(20 * std::log10(peak / 32768.0), *c.normalizeDbfs, 0.01);
        }
    }
}

TEST(Prepare, ACutToFitIsToldInSecondsWithItsFade) {
    ShapeReport report;
    PrepareOptions fit;
    fit.fitBytes = SlotTable[static_cast<std::size_t>(FindSlot("Crs1"))].CapacityBytes;
    ShapePreparedSamples(std::vector<float>(96875, 0.25f), fit, &report);  // 3.10 s
    EXPECT_EQ(report.samples, 35840u);
    EXPECT_EQ(report.fadeSamples, kFitFadeSamples);
    EXPECT_EQ(CutText(report, "Crs1"),
              "cut to 1.15 s of 3.10 s to fit slot Crs1 (faded out over the last 5 ms)");
    // A sound that fits is not cut, and nothing is said.
    ShapePreparedSamples(std::vector<float>(35840, 0.25f), fit, &report);
    EXPECT_FALSE(report.Cut());
    EXPECT_EQ(CutText(report, "Crs1"), "");
}

// A square wave at full scale overshoots when resampled (the filter rings at each edge): the
// samples beyond 16 bits are counted, each written as the 16-bit limit, and normalising to
// -1 dBFS keeps them all.
TEST(Prepare, ResamplingOvershootIsCountedAndNormalisingAvoidsIt) {
    TempDir dir;
    std::vector<float> frames(44100 / 4);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = (i / 50) % 2 ? -1.0f : 0.99997f;
    test::WriteSound(dir / "square.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, frames);

    Result<const SoundLibraries*> lib = LoadSoundLibraries();
    ASSERT_TRUE(lib);
    std::vector<float> mono;
    std::uint64_t nonFinite = 0;
    ASSERT_TRUE(ReadMono31250(**lib, dir / "square.flac", mono, nonFinite));
    std::uint64_t beyond = 0;
    float loudest = 0;
    for (const float v : mono) {
        const float scaled = std::nearbyint(v * 32768.0f);
        if (scaled > 32767 || scaled < -32768) {
            ++beyond;
            loudest = std::max(loudest, std::fabs(scaled));
        }
    }
    ASSERT_GT(beyond, 0u);  // the fixture does overshoot

    PrepareReport report;
    ASSERT_TRUE(PrepareSound(dir / "square.flac", dir / "out.wav", {}, &report));
    EXPECT_EQ(report.shape.clipped, beyond);
    EXPECT_NEAR(report.shape.clippedPeakDb, 20 * std::log10(loudest / 32768.0), 1e-4);
    EXPECT_GT(report.shape.clippedPeakDb, 0.1);
    const std::vector<std::int16_t> samples = SamplesOf(ReadBytes(dir / "out.wav"));
    ASSERT_EQ(samples.size(), mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (mono[i] > 1.0f) {
            EXPECT_EQ(samples[i], 32767) << i;
        }
        if (mono[i] < -1.0f) {
            EXPECT_EQ(samples[i], -32768) << i;
        }
    }

    PrepareOptions normalised;
    normalised.normalizeDbfs = -1.0;
    ASSERT_TRUE(PrepareSound(dir / "square.flac", dir / "n.wav", normalised, &report));
    EXPECT_EQ(report.shape.clipped, 0u);
    EXPECT_FALSE(report.shape.Cut());
}

}  // namespace
}  // namespace brevik

#include "core/audio/sound_prepare.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "commands/app_state.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_table.h"
#include "core/audio/sound_check.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;

std::vector<std::int16_t> SamplesOf(const std::vector<std::uint8_t>& wav) {
    std::vector<std::int16_t> s;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) s.push_back(static_cast<std::int16_t>(test::Le16(wav, i)));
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
void PrintTo(const Format& f, std::ostream* os) { *os << f.testName; }

class PrepareFormats : public ::testing::TestWithParam<Format> {};

TEST_P(PrepareFormats, SineComesOutAt1kHzAtTheSameLevelWithThePlainHeader) {
    const Format f = GetParam();
    TempDir dir;
    const double amplitude = 0.5;
    test::WriteSound(dir / f.file, f.format, f.rate, f.channels, test::Sine(1000, amplitude, f.rate, f.channels, 0.5));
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
    ::testing::Values(Format{"Wav48kStereo24", "48 kHz stereo 24-bit WAV", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2},
                      Format{"Wav44k1MonoFloat", "44.1 kHz mono float WAV", "b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1},
                      Format{"Wav22k05Mono8", "8-bit WAV", "c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1},
                      Format{"Aiff44k1Stereo16", "AIFF", "d.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2},
                      Format{"Flac48kMono16", "FLAC", "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1},
                      Format{"Wav31250Mono16", "31250 Hz 16-bit mono", "f.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1}),
    [](const auto& param) { return std::string(param.param.testName); });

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
    EXPECT_EQ(SamplesOf(ReadBytes(dir / "out.wav")), (std::vector<std::int16_t>{1000, -1000, 2000}));
}

TEST(Prepare, FittedSoundIsExactlyTheCapacityAndEndsAtSilence) {
    TempDir dir;
    test::WriteSound(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, test::Sine(440, 0.8, 44100, 1, 1.0));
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
    test::WriteSound(dir / "quiet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1, test::Sine(1000, 0.1, 31250, 1, 0.2));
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
    const std::pair<std::string, std::string> cases[] = {
        {dir / "notes.wav", "notes.wav"}, {dir / "missing.flac", "missing.flac"}, {dir.path(), dir.path()}};
    for (const auto& [input, named] : cases) {
        std::string error;
        EXPECT_FALSE(test::Worked(PrepareSound(input, dir / "out.wav", {}), &error)) << input;
        EXPECT_NE(error.find(named), std::string::npos) << error;
        EXPECT_FALSE(test::Exists(dir / "out.wav"));
    }
}

TEST(Prepare, NeverOverItsOwnInput) {
    TempDir dir;
    test::WriteSound(dir / "s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, test::Sine(1000, 0.5, 48000, 1, 0.1));
    auto before = ReadBytes(dir / "s.wav");
    std::string error;
    EXPECT_FALSE(test::Worked(PrepareSound(dir / "s.wav", dir / "s.wav", {}), &error));
    EXPECT_EQ(ReadBytes(dir / "s.wav"), before);
    EXPECT_EQ(PreparedName("/a/b/Kick Drum.aiff"), "Kick Drum_31250.wav");
    EXPECT_EQ(PreparedName("/a/b.c/kick"), "kick_31250.wav");
}

}  // namespace
}  // namespace brevik

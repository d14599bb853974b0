#include "core/project/kit_balance.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "core/audio/sound_check.h"
#include "core/io/atomic_file.h"
#include "core/project/project_file.h"
#include "support/ebur128_meter.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Ebur128MomentaryMax;

using test::ReadBytes;
using test::TempDir;
using test::WriteText;

std::vector<std::int16_t> Tone(double hz, double amplitude, double seconds) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 31250));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * double(i) / 31250.0)));
    }
    return s;
}

test::WavFixture Wav(std::vector<std::int16_t> samples) {
    test::WavFixture wav;
    wav.samples = std::move(samples);
    return wav;
}

// A project in `dir` with a kick and a snare at 31250 Hz, a hi-hat at 44.1 kHz stereo (to be
// prepared first) and a pattern section of its own.
struct KitFixture {
    TempDir dir;
    std::string project = dir / "Rock kit.ini";
    KitFixture() {
        test::WriteWav(dir / "kick.wav", Wav(Tone(55, 0.9, 0.6)));
        test::WriteWav(dir / "snare.wav", Wav(Tone(900, 0.2, 0.2)));
        test::WriteSound(dir / "hat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2,
                         test::Sine(5000, 0.1, 44100, 2, 0.1));
        WriteText(project, "[WAV_FILES]\nBD1=kick.wav\nSD1=snare.wav\nHHCL=" + (dir / "hat.wav") +
                               "\n[PATTERN]\nTempo=96\n");
    }
    Result<BalancedKit> Balance(const std::string& folder, bool force = false) {
        KitBalanceOptions options;
        options.force = force;
        return BalanceProjectFile(project, dir.path() + "/", folder, options);
    }
};

TEST(KitBalance, WritesEverySoundEquallyLoudWithAProjectNamingThem) {
    KitFixture kit;
    const auto kick = ReadBytes(kit.dir / "kick.wav");
    const std::string folder = kit.dir / "out/balanced";
    const Result<BalancedKit> balanced = kit.Balance(folder);
    ASSERT_TRUE(balanced) << balanced.error();

    EXPECT_EQ(test::Entries(folder),
              (std::vector<std::string>{"BD1.wav", "HHCL.wav", "Rock kit.ini", "SD1.wav"}));
    EXPECT_EQ(balanced->projectPath, folder + "/Rock kit.ini");
    SlotTexts texts;
    ASSERT_TRUE(LoadProjectFile(balanced->projectPath, texts));
    EXPECT_EQ(texts[FindSlot("BD1")], folder + "/BD1.wav");
    EXPECT_EQ(texts[FindSlot("HHCL")], folder + "/HHCL.wav");
    EXPECT_EQ(texts[FindSlot("BD2")], "");
    // The project's other sections come along.
    EXPECT_NE(test::ReadText(balanced->projectPath).find("[PATTERN]\nTempo=96"), std::string::npos);

    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    ASSERT_EQ(balanced->slots.size(), 3u);
    for (const BalancedSlot& slot : balanced->slots) {
        const auto samples = PreparedFormSamples(ReadBytes(slot.outputPath));
        ASSERT_TRUE(samples) << slot.outputPath;
        EXPECT_EQ(*samples, slot.sound.samples);
        // Equally loud as the machine plays them: the part each slot holds.
        const std::size_t held = SlotTable[slot.slot].CapacityBytes / 2;
        const double lufs = Ebur128MomentaryMax(std::vector<std::int16_t>(
            samples->begin(),
            samples->begin() + static_cast<std::ptrdiff_t>(std::min(held, samples->size()))));
        lowest = std::min(lowest, lufs);
        highest = std::max(highest, lufs);
    }
    EXPECT_LE(highest - lowest, 0.5);
    // The 44.1 kHz stereo hat was prepared first: 0.1 s at 31250 Hz.
    EXPECT_NEAR(double(balanced->slots[2].sound.samples.size()), 3125, 2);
    EXPECT_EQ(ReadBytes(kit.dir / "kick.wav"), kick);  // the sources stay as they were
}

// Every sound is read before anything is written: a failure leaves the folder as it was.
TEST(KitBalance, FailuresWriteNothingAndNameTheCause) {
    struct Case {
        const char* name;
        std::string projectText;  // empty: the fixture's
        const char* folderEntry;  // a file already in the folder, or nullptr
        bool force;
        const char* expected;
    };
    const Case cases[] = {
        {"missing sound", "[WAV_FILES]\nBD1=kick.wav\nSD1=gone.wav\n", nullptr, false,
         "SD1 (Snare Drum 1): "},
        {"not a sound", "[WAV_FILES]\nBD1=kick.wav\nSD1=Rock kit.ini\n", nullptr, false, "SD1"},
        {"no project", "[OTHER]\nx=1\n", nullptr, false, "is not a project file"},
        {"in the way", "", "SD1.wav", false, kInTheWay},
    };
    for (const Case& c : cases) {
        KitFixture kit;
        if (!c.projectText.empty()) WriteText(kit.project, c.projectText);
        const std::string folder = kit.dir / "out";
        if (c.folderEntry) {
            test::MakeFolder(folder);
            WriteText(folder + "/" + c.folderEntry, "mine");
        }
        const Result<BalancedKit> balanced = kit.Balance(folder, c.force);
        ASSERT_FALSE(balanced) << c.name;
        EXPECT_NE(balanced.error().find(c.expected), std::string::npos)
            << c.name << ": " << balanced.error();
        if (c.folderEntry) {
            EXPECT_EQ(test::Entries(folder), std::vector<std::string>{c.folderEntry}) << c.name;
            EXPECT_EQ(test::ReadText(folder + "/" + c.folderEntry), "mine") << c.name;
        } else {
            EXPECT_FALSE(test::Exists(folder)) << c.name;
        }
    }
}

// --force replaces what is in the folder, but never one of the kit's own sounds, whatever the
// names: balancing into the sounds' own folder, where the kick is BD1.wav, is refused.
TEST(KitBalance, ForceReplacesButNeverAnInput) {
    KitFixture kit;
    const std::string folder = kit.dir / "out";
    test::MakeFolder(folder);
    WriteText(folder + "/SD1.wav", "old");
    ASSERT_TRUE(kit.Balance(folder, true));
    EXPECT_TRUE(PreparedFormSamples(ReadBytes(folder + "/SD1.wav")));

    test::WriteWav(kit.dir / "BD1.wav", Wav(Tone(55, 0.9, 0.3)));
    WriteText(kit.project, "[WAV_FILES]\nBD1=BD1.wav\nSD1=snare.wav\n");
    const auto before = ReadBytes(kit.dir / "BD1.wav");
    const Result<BalancedKit> own = kit.Balance(kit.dir.path(), true);
    ASSERT_FALSE(own);
    EXPECT_NE(own.error().find("BD1.wav"), std::string::npos) << own.error();
    EXPECT_EQ(ReadBytes(kit.dir / "BD1.wav"), before);
    EXPECT_FALSE(test::Exists(kit.dir / "SD1.wav"));
}

}  // namespace
}  // namespace brevik

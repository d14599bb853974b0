#include "core/project/kit_balance.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/audio/loudness.h"
#include "core/audio/sound_check.h"
#include "core/audio/wav_header.h"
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
    std::vector<std::size_t> lengths;
    for (const BalancedSlot& slot : balanced->slots) {
        const auto samples = PreparedFormSamples(ReadBytes(slot.outputPath));
        ASSERT_TRUE(samples) << slot.outputPath;
        lengths.push_back(samples->size());
        // The samples are in the file alone, and the figures are the file's.
        EXPECT_TRUE(slot.sound.samples.empty());
        // Equally loud as the machine plays them: the part each slot holds.
        const std::size_t held = SlotTable[slot.slot].CapacityBytes / 2;
        const std::vector<std::int16_t> heard(
            samples->begin(),
            samples->begin() + static_cast<std::ptrdiff_t>(std::min(held, samples->size())));
        const Result<double> measured = MomentaryMaxLufs(heard);
        ASSERT_TRUE(measured) << measured.error();
        EXPECT_EQ(*measured, slot.sound.loudnessAfter) << slot.outputPath;
        const double lufs = Ebur128MomentaryMax(heard);
        lowest = std::min(lowest, lufs);
        highest = std::max(highest, lufs);
    }
    EXPECT_LE(highest - lowest, 0.5);
    // The 44.1 kHz stereo hat was prepared first: 0.1 s at 31250 Hz.
    EXPECT_NEAR(double(lengths[2]), 3125, 2);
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

// --force over a project file of the same name keeps the sections of that file the balance
// does not write, as extract does; where both have a section, the balanced project's own is
// written. Only the file itself is read: a link there is replaced, never read through, and a
// file that cannot be read is not replaced at all.
TEST(KitBalance, ForceKeepsTheReplacedProjectsOtherSections) {
    struct Case {
        const char* name;
        std::string existing;  // the text of the project file already in the folder
        bool link;             // it is reached through a link from the folder
        std::vector<std::string> kept;
        std::vector<std::string> gone;
        const char* failure;  // nullptr: the balance succeeds
    };
    const Case cases[] = {
        {"a project of its own",
         "; mine\n[WAV_FILES]\nBD1=old.wav\nSD2=old.wav\n[PATTERN]\nTempo=120\n[Notes]\nowner=me\n"
         "[BUILD]\nEncoding=nearest\n",
         false,
         // The kit builds as its source project says (the default here), not as the file
         // it replaces did.
         {"[PATTERN]\nTempo=96\n", "[Notes]\nowner=me\n", "[BUILD]\nEncoding=original\n"},
         {"Tempo=120", "old.wav", "; mine", "Encoding=nearest"},
         nullptr},
        {"without a line break at its end",
         "[WAV_FILES]\n[Notes]\nowner=me",
         false,
         {"[Notes]\nowner=me"},
         {},
         nullptr},
        {"a link to another file",
         "[WAV_FILES]\n[Secret]\nkey=1\n",
         true,
         {},
         {"[Secret]"},
         nullptr},
        {"a file that cannot be read",
         std::string("[WAV_FILES]\n[Notes]\nx=") + '\0' + "\n",
         false,
         {},
         {},
         "its other sections would be lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture kit;
        const std::string folder = kit.dir / "out";
        const std::string project = folder + "/Rock kit.ini";
        test::MakeFolder(folder);
        if (c.link) {
            WriteText(kit.dir / "elsewhere.ini", c.existing);
            std::filesystem::create_symlink(kit.dir / "elsewhere.ini", project);
        } else {
            WriteText(project, c.existing);
        }
        const Result<BalancedKit> balanced = kit.Balance(folder, true);
        if (c.failure) {
            ASSERT_FALSE(balanced);
            EXPECT_NE(balanced.error().find(c.failure), std::string::npos) << balanced.error();
            EXPECT_EQ(test::Entries(folder), std::vector<std::string>{"Rock kit.ini"});
            EXPECT_EQ(test::ReadText(project), c.existing);
            continue;
        }
        ASSERT_TRUE(balanced) << balanced.error();
        const std::string text = test::ReadText(project);
        for (const std::string& part : c.kept) {
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        }
        for (const std::string& part : c.gone) {
            EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
        }
        // The sounds are the balanced ones, the project's own sections the source's.
        SlotTexts texts;
        ASSERT_TRUE(LoadProjectFile(project, texts));
        EXPECT_EQ(texts[FindSlot("BD1")], folder + "/BD1.wav");
        EXPECT_EQ(texts[FindSlot("SD2")], "");
        EXPECT_NE(text.find("[PATTERN]\nTempo=96\n"), std::string::npos) << text;
        if (c.link) {
            EXPECT_FALSE(std::filesystem::is_symlink(project));
            EXPECT_EQ(test::ReadText(kit.dir / "elsewhere.ini"), c.existing);
        }
    }
}

// The kit is balanced one sound at a time, never held whole, and gives the very bytes the
// sounds balanced together in memory give (as the page balances them).
TEST(KitBalance, WritesWhatTheSoundsBalancedTogetherGive) {
    KitFixture kit;
    // A hi-hat whose stick clicks leave it no room, and dither that counts as silence.
    std::vector<std::int16_t> clicks = Tone(7000, 0.05, 0.15), dither(20000);
    clicks[5] = 32767;
    clicks[400] = -32768;
    for (std::size_t i = 0; i < dither.size(); ++i) {
        dither[i] = static_cast<std::int16_t>(int(i * 7919 % 3) - 1);
    }
    test::WriteWav(kit.dir / "clicks.wav", Wav(clicks));
    test::WriteWav(kit.dir / "dither.wav", Wav(dither));
    WriteText(kit.project, "[WAV_FILES]\nBD1=kick.wav\nSD1=snare.wav\nHHOP=clicks.wav\nHHCL=" +
                               (kit.dir / "hat.wav") + "\nCrs1=dither.wav\n");
    struct Case {
        std::optional<double> target;
        double limitDb;
    };
    for (const Case& c :
         {Case{std::nullopt, 0}, Case{-20.0, 0}, Case{std::nullopt, 6}, Case{-12.0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.target.value_or(0) << " " << c.limitDb);
        KitBalanceOptions options;
        options.force = true;
        options.targetLufs = c.target;
        options.limitDb = c.limitDb;
        const std::string folder = kit.dir / "out";
        const Result<BalancedKit> balanced =
            BalanceProjectFile(kit.project, kit.dir.path() + "/", folder, options);
        ASSERT_TRUE(balanced) << balanced.error();
        std::vector<std::vector<std::int16_t>> sounds;
        std::vector<std::size_t> heard;
        for (const BalancedSlot& slot : balanced->slots) {
            Result<std::vector<std::int16_t>> samples = BalanceInputSamples(slot.sourcePath);
            ASSERT_TRUE(samples) << samples.error();
            sounds.push_back(std::move(*samples));
            heard.push_back(SlotTable[slot.slot].CapacityBytes / 2);
        }
        const Result<KitBalance> together = BalanceSounds(sounds, c.target, heard, c.limitDb);
        ASSERT_TRUE(together) << together.error();
        EXPECT_EQ(balanced->targetLufs, together->targetLufs);
        EXPECT_EQ(balanced->summary.sounds, together->summary.sounds);
        EXPECT_EQ(balanced->summary.reached, together->summary.reached);
        EXPECT_EQ(balanced->summary.lowestLufs, together->summary.lowestLufs);
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const BalancedSlot& slot = balanced->slots[i];
            const BalancedSound& sound = together->sounds[i];
            EXPECT_EQ(ReadBytes(slot.outputPath), MonoWavBytes(kSlotSampleRate, sound.samples))
                << slot.outputPath;
            EXPECT_EQ(slot.sound.gainDb, sound.gainDb);
            EXPECT_EQ(slot.sound.loudnessAfter, sound.loudnessAfter);
            EXPECT_EQ(slot.sound.limitedByPeak, sound.limitedByPeak);
            EXPECT_EQ(slot.sound.silent, sound.silent);
        }
        EXPECT_TRUE(balanced->slots.back().sound.silent);  // the dither
        EXPECT_EQ(PreparedFormSamples(ReadBytes(folder + "/Crs1.wav")), dither);
    }
}

}  // namespace
}  // namespace brevik

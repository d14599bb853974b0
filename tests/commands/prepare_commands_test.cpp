#include "commands/prepare_commands.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include "core/eprom/slot_mark.h"
#include "core/eprom/slot_table.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadBytes;

const Message kTooLong{"File is too long and will be truncated. OK?", "Error", Buttons::OkCancel,
                       Icon::Question};
Message Overwrite(const std::string& question) {
    return {question, "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
}

class PrepareCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        ::mkdir((home / "pack").c_str(), 0755);
        test::WriteSound(home / "pack/Kick 48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2,
                         test::Sine(60, 0.7, 48000, 2, 0.5));
        instruments = appFolder() + "/Instruments";
    }
    std::string instruments;
    const int bd1 = FindSlot("BD1");
};

TEST_F(PrepareCommands, PreparedSoundGoesToInstrumentsAndFillsTheSlotQuietly) {
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, std::nullopt}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.fileDialogs.back().initialDir, instruments);

    // Fitted: not even the too-long question.
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, home / "pack/Kick 48k.wav"},
               Expect::Prepare{home / "pack/Kick 48k.wav", bd1, PrepareChoice{}}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    std::string target = instruments + "/Kick 48k_BD1_31250.wav";
    EXPECT_EQ(ui.slotTexts[bd1], target);
    EXPECT_EQ(ReadBytes(target).size(), 44u + 8192u);
    EXPECT_EQ(ui.gauges[bd1], 100);
    EXPECT_EQ(ui.busyNow, 0);
    EXPECT_TRUE(test::Exists(home / "pack/Kick 48k.wav"));
    // The next preparation starts where this source was.
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, std::nullopt}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.fileDialogs.back().initialDir, home / "pack");
}

// What a preparation lost goes to the status bar, never into a box: the cut to fit, samples
// clamped to 16 bits. A preparation that lost nothing leaves the status bar as it was.
TEST_F(PrepareCommands, WhatWasCutOrClippedIsInTheStatusBar) {
    // Two samples over full scale, at 31250 Hz so nothing is resampled.
    test::WriteSound(home / "pack/hot.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 31250, 1,
                     {0.5f, 1.25f, -1.1f, 0.3f});
    PrepareChoice whole;
    whole.fitToSlot = false;
    PrepareChoice normalised;
    normalised.normalize = true;
    struct Case {
        const char* name;
        const char* source;
        PrepareChoice choice;
        const char* slot;
        std::string status;  // "" when the status bar stays as it was
    };
    const Case cases[] = {
        {"cut to fit",
         "Kick 48k.wav",
         {},
         "BD1",
         "Prepared Kick 48k_BD1_31250.wav: cut to 0.13 s of 0.50 s to fit slot BD1 (faded out "
         "over the last 5 ms)"},
        {"fitted without a cut", "Kick 48k.wav", {}, "Crs1", ""},
        {"clipped", "hot.wav", whole, "SD1",
         "Prepared hot_31250.wav: 2 samples clipped, the loudest 1.9 dB over full scale "
         "(Normalise peak to -1 dBFS keeps them)"},
        {"normalised, nothing clipped", "hot.wav", normalised, "SD2", ""},
    };
    state.paths.InstrumentsDir = instruments;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.SetStatusText("before");
        const std::string source = home / ("pack/" + std::string(c.source));
        ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, source},
                   Expect::Prepare{source, FindSlot(c.slot), c.choice}});
        Click([&] { PrepareSoundForSlot(state, FindSlot(c.slot)); });
        ui.ExpectScriptUsedUp();
        EXPECT_NE(ui.slotTexts[FindSlot(c.slot)], "");
        EXPECT_EQ(ui.StatusText(), c.status.empty() ? "before" : c.status);
    }
}

TEST_F(PrepareCommands, UnfittedLongSoundStillGetsTheTooLongQuestion) {
    PrepareChoice keepWhole;
    keepWhole.fitToSlot = false;
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, home / "pack/Kick 48k.wav"},
               Expect::Prepare{home / "pack/Kick 48k.wav", bd1, keepWhole},
               Expect::Message{kTooLong, Answer::Cancel}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.slotTexts[bd1], "");
    // Not cut to the slot: named after the source alone.
    EXPECT_TRUE(test::Exists(instruments + "/Kick 48k_31250.wav"));  // made before the question
}

TEST_F(PrepareCommands, ExistingPreparedFileIsReplacedOnlyOnOk) {
    test::WriteText(instruments + "/Kick 48k_BD1_31250.wav", "mine");
    const Message overwrite =
        Overwrite("WAV file \"Kick 48k_BD1_31250.wav\" already exists. Overwrite?");
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, home / "pack/Kick 48k.wav"},
               Expect::Prepare{home / "pack/Kick 48k.wav", bd1, PrepareChoice{}},
               Expect::Message{overwrite, Answer::Cancel}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(test::ReadText(instruments + "/Kick 48k_BD1_31250.wav"), "mine");
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, home / "pack/Kick 48k.wav"},
               Expect::Prepare{home / "pack/Kick 48k.wav", bd1, PrepareChoice{}},
               Expect::Message{overwrite, Answer::Ok}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ReadBytes(instruments + "/Kick 48k_BD1_31250.wav").size(), 44u + 8192u);
}

TEST_F(PrepareCommands, UnreadableSoundSaysWhyAndWritesNothing) {
    test::WriteText(home / "pack/readme.wav", "not a sound at all");
    // The reason is the sound library's own words.
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, home / "pack/readme.wav"},
               Expect::Prepare{home / "pack/readme.wav", bd1, PrepareChoice{}},
               Expect::Message::StartingWith("Could not prepare the sound.\nCould not read " +
                                                 home / "pack/readme.wav" + " as a sound: ",
                                             "Error")});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_FALSE(test::Exists(instruments + "/readme_BD1_31250.wav"));
    EXPECT_EQ(ui.slotTexts[bd1], "");
}

// One source cut to fit two slots gives two files, each named after its slot; kept whole it
// is one file, and replacing it names the other slot whose sound it is.
TEST_F(PrepareCommands, FittedPreparationsOfOneSourceKeepTheirOwnFiles) {
    const int sd1 = FindSlot("SD1");
    PrepareChoice whole;
    whole.fitToSlot = false;
    const std::string kick = home / "pack/Kick 48k.wav";
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, kick},
               Expect::Prepare{kick, bd1, PrepareChoice{}},
               Expect::FileDialog{FileDialog::OpenAnySound, kick},
               Expect::Prepare{kick, sd1, PrepareChoice{}}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    Click([&] { PrepareSoundForSlot(state, sd1); });
    EXPECT_EQ(ui.slotTexts[bd1], instruments + "/Kick 48k_BD1_31250.wav");
    EXPECT_EQ(ui.slotTexts[sd1], instruments + "/Kick 48k_SD1_31250.wav");
    EXPECT_EQ(ReadBytes(ui.slotTexts[bd1]).size(), 44u + 8192u);
    EXPECT_EQ(ReadBytes(ui.slotTexts[sd1]).size(), 44u + 18432u);

    // Kept whole for Bass Drum 1, then again for Snare Drum 1: the second replaces the file
    // Bass Drum 1 now plays, and the question says so.
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, kick},
               Expect::Prepare{kick, bd1, whole}, Expect::Message{kTooLong, Answer::Ok},
               Expect::FileDialog{FileDialog::OpenAnySound, kick},
               Expect::Prepare{kick, sd1, whole},
               Expect::Message{Overwrite("WAV file \"Kick 48k_31250.wav\" already exists and "
                                         "is the sound of Bass Drum 1. Overwrite?"),
                               Answer::Cancel}});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    Click([&] { PrepareSoundForSlot(state, sd1); });
    EXPECT_EQ(ui.slotTexts[sd1], instruments + "/Kick 48k_SD1_31250.wav");
}

// The row's mark prepares the sound the slot already holds, here a 24-bit stereo file with an
// extensible header that the machine would play as noise, and longer than the slot: the copy
// that fills the slot is a slot sound that fits, and carries no mark.
TEST_F(PrepareCommands, SlotsOwnSoundThatPlaysAsNoiseIsPreparedIntoTheSlot) {
    const int crash = FindSlot("Crs1");
    const SoundSlot& slot = SlotTable[static_cast<std::size_t>(crash)];
    test::WriteSound(home / "pack/crash.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 44100, 2,
                     test::Sine(3000, 0.5, 44100, 2, 3.0));
    const SlotMark before = MarkSlotFile(slot, home / "pack/crash.wav", "");
    ASSERT_TRUE(before.playsAsNoise);
    ASSERT_TRUE(before.longer);
    ASSERT_EQ(before.chunks.dataBytes, 3u * 44100 * 2 * 3);

    ui.slotTexts[crash] = home / "pack/crash.wav";
    // Browse's check of the copy finds nothing to say.
    ui.Script({Expect::Prepare{home / "pack/crash.wav", crash, PrepareChoice{}}});
    Click([&] { PrepareSlotSound(state, crash); });
    const std::string target = instruments + "/crash_Crs1_31250.wav";
    EXPECT_EQ(ui.slotTexts[crash], target);
    EXPECT_EQ(ReadBytes(target).size(), 44u + slot.CapacityBytes);
    EXPECT_FALSE(MarkSlotFile(slot, target, "").any());
    EXPECT_TRUE(test::Exists(home / "pack/crash.wav"));

    // The row menu's Prepare Sound for Slot... takes the same file when the user picks it.
    ui.Script({Expect::FileDialog{FileDialog::OpenAnySound, home / "pack/crash.wav"},
               Expect::Prepare{home / "pack/crash.wav", FindSlot("Crs2"), PrepareChoice{}}});
    Click([&] { PrepareSoundForSlot(state, FindSlot("Crs2")); });
    const std::string second = instruments + "/crash_Crs2_31250.wav";
    EXPECT_EQ(ui.slotTexts[FindSlot("Crs2")], second);
    EXPECT_FALSE(
        MarkSlotFile(SlotTable[static_cast<std::size_t>(FindSlot("Crs2"))], second, "").any());

    // A slot named relative to the program finds its sound there, as the image builder does.
    ::mkdir((home / "prog").c_str(), 0755);
    test::WriteSound(home / "prog/hat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1,
                     test::Sine(5000, 0.5, 48000, 1, 0.1));
    const int hat = FindSlot("HHCL");
    ui.slotTexts[hat] = "hat.wav";
    ui.Script({Expect::Prepare{home / "prog/hat.wav", hat, PrepareChoice{}}});
    Click([&] { PrepareSlotSound(state, hat); });
    EXPECT_EQ(ui.slotTexts[hat], instruments + "/hat_HHCL_31250.wav");

    // An empty slot has nothing to prepare: nothing is asked.
    ui.ExpectScriptUsedUp();
    Click([&] { PrepareSlotSound(state, FindSlot("BD1")); });
}

}  // namespace
}  // namespace brevik

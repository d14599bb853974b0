#include "commands/prepare_commands.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include "core/audio/sample_code.h"
#include "core/eprom/image_builder.h"
#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"

namespace brevik {
namespace {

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
    Message Offer(const std::string& name, const std::string& caption) {
        return {"\"" + name + "\" is not a 16-bit mono WAV file at 31250 Hz that fits " + caption +
                    ".\nPrepare a copy that does, or use the file as it is?",
                "Prepare Sound", Buttons::PrepareUseAsIsCancel, Icon::Question};
    }
    std::string instruments;
    const int bd1 = FindSlot("BD1");
    const int chna = FindSlot("Chna");
};

TEST_F(PrepareCommands, PreparedSoundGoesToInstrumentsAndFillsTheSlotQuietly) {
    ui.CancelFileDialog();
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.fileDialogs.back().id, FileDialog::OpenAnySound);
    EXPECT_EQ(ui.fileDialogs.back().initialDir, instruments);
    EXPECT_TRUE(ui.prepareDialogs.empty());

    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare({});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    ASSERT_EQ(ui.prepareDialogs.size(), 1u);
    EXPECT_EQ(ui.prepareDialogs[0], std::make_pair(home / "pack/Kick 48k.wav", bd1));
    std::string target = instruments + "/Kick 48k_BD1_31250.wav";
    EXPECT_TRUE(ui.messages.empty());  // fitted: not even the too-long question
    EXPECT_EQ(ui.slotTexts[bd1], target);
    EXPECT_EQ(ReadBytes(target).size(), 44u + 8192u);
    EXPECT_EQ(ui.gauges[bd1], 100);
    EXPECT_EQ(ui.busyNow, 0);
    EXPECT_TRUE(test::Exists(home / "pack/Kick 48k.wav"));
    // The next preparation starts where this source was.
    ui.CancelFileDialog();
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.fileDialogs.back().initialDir, home / "pack");
}

TEST_F(PrepareCommands, UnfittedLongSoundStillGetsTheTooLongQuestion) {
    PrepareChoice keepWhole;
    keepWhole.fitToSlot = false;
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare(keepWhole).Answer(Answer::Cancel);
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.messages, std::vector<Message>{kTooLong});
    EXPECT_EQ(ui.slotTexts[bd1], "");
    // Not cut to the slot: named after the source alone.
    EXPECT_TRUE(test::Exists(instruments + "/Kick 48k_31250.wav"));  // made before the question
}

TEST_F(PrepareCommands, ExistingPreparedFileIsReplacedOnlyOnOk) {
    test::WriteText(instruments + "/Kick 48k_BD1_31250.wav", "mine");
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare({}).Answer(Answer::Cancel);
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ui.messages, std::vector<Message>{Overwrite(
                               "WAV file \"Kick 48k_BD1_31250.wav\" already exists. Overwrite?")});
    EXPECT_EQ(test::ReadText(instruments + "/Kick 48k_BD1_31250.wav"), "mine");
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare({}).Answer(Answer::Ok);
    Click([&] { PrepareSoundForSlot(state, bd1); });
    EXPECT_EQ(ReadBytes(instruments + "/Kick 48k_BD1_31250.wav").size(), 44u + 8192u);
}

TEST_F(PrepareCommands, UnreadableSoundSaysWhyAndWritesNothing) {
    test::WriteText(home / "pack/readme.wav", "not a sound at all");
    ui.ChooseFile(home / "pack/readme.wav").ChoosePrepare({});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_NE(ui.messages[0].text.find(home / "pack/readme.wav"), std::string::npos);
    EXPECT_FALSE(test::Exists(instruments + "/readme_BD1_31250.wav"));
    EXPECT_EQ(ui.slotTexts[bd1], "");
}

TEST_F(PrepareCommands, DroppedSoundsFillFollowingSlotsOfferingPreparation) {
    test::WavFixture ready;
    ready.samples.assign(100, 500);
    test::WriteWav(home / "pack/ready.wav", ready);
    test::WavFixture slow = ready;
    slow.rate = 22050;
    test::WriteWav(home / "pack/slow.wav", slow);
    ::mkdir((home / "pack/folder").c_str(), 0755);
    int tomL = FindSlot("TomL");
    ui.ChoosePrepare({})
        .Answer(Answer::Prepare)   // Kick 48k
        .Answer(Answer::UseAsIs);  // slow.wav
    Click([&] {
        DropFiles(state, tomL,
                  {home / "pack/ready.wav", home / "pack/Kick 48k.wav", home / "pack/folder",
                   home / "pack/slow.wav"});
    });
    EXPECT_EQ(ui.slotTexts[tomL], home / "pack/ready.wav");
    // ready.wav moved InstrumentsDir to the pack, so the prepared copy goes there.
    EXPECT_EQ(ui.slotTexts[tomL + 1], home / "pack/Kick 48k_Cowb_31250.wav");  // Cowb
    EXPECT_EQ(ui.slotTexts[tomL + 2], home / "pack/slow.wav");                 // Clps
    const Message folder{"A folder cannot go into a slot:\n" + home / "pack/folder", "Error",
                         Buttons::Ok, Icon::None};
    const Message rate{"Sample rate should ideally be 31250Hz. Recommend Resampling.",
                       "Please Note", Buttons::Ok, Icon::Information};
    EXPECT_EQ(ui.messages, (std::vector<Message>{Offer("Kick 48k.wav", "Cowbell"), folder,
                                                 Offer("slow.wav", "Claps"), rate}));
}

// Cancel, Esc or the close box on the offer ends the drop: that file and those after it stay
// out, and what was filled before stays.
TEST_F(PrepareCommands, CancelOnTheOfferEndsTheDropChangingNothingMore) {
    test::WavFixture ready;
    ready.samples.assign(100, 500);
    test::WriteWav(home / "pack/ready.wav", ready);
    const int tomL = FindSlot("TomL");
    ui.slotTexts[tomL + 1] = home / "old.wav";
    ui.Answer(Answer::Cancel);
    Click([&] {
        DropFiles(state, tomL,
                  {home / "pack/ready.wav", home / "pack/Kick 48k.wav", home / "pack/ready.wav"});
    });
    EXPECT_EQ(ui.messages, std::vector<Message>{Offer("Kick 48k.wav", "Cowbell")});
    EXPECT_EQ(ui.slotTexts[tomL], home / "pack/ready.wav");
    EXPECT_EQ(ui.slotTexts[tomL + 1], home / "old.wav");
    EXPECT_EQ(ui.slotTexts[tomL + 2], "");
    EXPECT_TRUE(ui.prepareDialogs.empty());
    EXPECT_EQ(test::Entries(home / "pack"),
              (std::vector<std::string>{"Kick 48k.wav", "ready.wav"}));
}

// One source cut to fit two slots gives two files, each named after its slot; kept whole it
// is one file, and replacing it names the other slot whose sound it is.
TEST_F(PrepareCommands, FittedPreparationsOfOneSourceKeepTheirOwnFiles) {
    const int sd1 = FindSlot("SD1");
    PrepareChoice whole;
    whole.fitToSlot = false;
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare({});
    Click([&] { PrepareSoundForSlot(state, bd1); });
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare({});
    Click([&] { PrepareSoundForSlot(state, sd1); });
    EXPECT_EQ(ui.slotTexts[bd1], instruments + "/Kick 48k_BD1_31250.wav");
    EXPECT_EQ(ui.slotTexts[sd1], instruments + "/Kick 48k_SD1_31250.wav");
    EXPECT_EQ(ReadBytes(ui.slotTexts[bd1]).size(), 44u + 8192u);
    EXPECT_EQ(ReadBytes(ui.slotTexts[sd1]).size(), 44u + 18432u);
    EXPECT_TRUE(ui.messages.empty());

    // Kept whole for Bass Drum 1, then again for Snare Drum 1: the second replaces the file
    // Bass Drum 1 now plays, and the question says so.
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare(whole).Answer(Answer::Ok);
    Click([&] { PrepareSoundForSlot(state, bd1); });
    ui.messages.clear();
    ui.ChooseFile(home / "pack/Kick 48k.wav").ChoosePrepare(whole).Answer(Answer::Cancel);
    Click([&] { PrepareSoundForSlot(state, sd1); });
    EXPECT_EQ(ui.messages,
              std::vector<Message>{Overwrite("WAV file \"Kick 48k_31250.wav\" already exists and "
                                             "is the sound of Bass Drum 1. Overwrite?")});
    EXPECT_EQ(ui.slotTexts[sd1], instruments + "/Kick 48k_SD1_31250.wav");
}

TEST_F(PrepareCommands, DropsStopAtTheLastSlotAndOffTheRowsNeedAProject) {
    test::WavFixture ready;
    ready.samples.assign(10, 500);
    test::WriteWav(home / "a.wav", ready);
    Click([&] { DropFiles(state, chna, {home / "a.wav", home / "a.wav", home / "a.wav"}); });
    EXPECT_EQ(ui.slotTexts[chna], home / "a.wav");
    EXPECT_EQ(ui.slotTexts[chna - 1], "");
    Click([&] { DropFiles(state, -1, {home / "a.wav"}); });
    EXPECT_TRUE(ui.messages.empty());

    SlotTexts texts;
    texts[0] = home / "a.wav";
    SaveProjectFile(home / "kit.INI", texts, "");
    Click([&] { DropFiles(state, -1, {home / "kit.INI"}); });
    EXPECT_EQ(ui.slotTexts[0], home / "a.wav");
    EXPECT_EQ(ui.slotTexts[chna], "");  // loading cleared the rest
    EXPECT_EQ(ui.StatusText(), "Projects Dir: " + home.path());
}

TEST_F(PrepareCommands, UnreadableDroppedFileGetsTheUsualMessage) {
    test::WriteText(home / "locked.wav", "x");
    ::chmod((home / "locked.wav").c_str(), 0);
    if (::geteuid() == 0) {
        // Root reads anything: a dangling link stands in for an unreadable file.
        ::symlink((home / "nowhere.wav").c_str(), (home / "dangling.wav").c_str());
        Click([&] { DropFiles(state, bd1, {home / "dangling.wav"}); });
    } else {
        Click([&] { DropFiles(state, bd1, {home / "locked.wav"}); });
    }
    EXPECT_EQ(
        ui.messages,
        (std::vector<Message>{{"Unable to open WAV file!", "Error", Buttons::Ok, Icon::None}}));
    EXPECT_EQ(ui.slotTexts[bd1], "");
}

TEST_F(PrepareCommands, PlayAsEncodedPlaysWhatTheImageHolds) {
    state.previewFolder = home.path();
    Click([&] { PlayAsEncoded(state, bd1); });
    EXPECT_TRUE(ui.played.empty());  // an empty slot plays nothing

    test::WriteRampWav(home / "ramp.wav", 5000);  // longer than BD1's 4,096 samples
    ui.slotTexts[bd1] = home / "ramp.wav";
    Click([&] { PlayAsEncoded(state, bd1); });
    ASSERT_EQ(ui.played.size(), 1u);
    auto wav = ReadBytes(ui.played[0]);
    EXPECT_EQ(test::Le32(wav, 24), 31250u);
    ASSERT_EQ(wav.size(), 44u + 8192u);

    SlotTexts texts;
    texts[bd1] = home / "ramp.wav";
    ASSERT_TRUE(BuildEpromImage(home / "image.bin", texts, "", nullptr));
    auto image = ReadBytes(home / "image.bin");
    for (std::size_t k = 0; k < 4096; ++k) {
        ASSERT_EQ(static_cast<std::int16_t>(test::Le16(wav, 44 + 2 * k)),
                  OffsetToPcm(CodeToOffset(test::Le16(image, 2 * (1024 + k)))))
            << k;
    }
    auto reports = OverviewReports(state);
    ASSERT_EQ(reports.size(), 24u);
    EXPECT_EQ(reports[bd1].heard.size(), 4096u);
    EXPECT_TRUE(reports[chna].empty);
}

}  // namespace
}  // namespace brevik

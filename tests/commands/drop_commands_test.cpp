/*
 * Tests dropping files onto the slot rows. A drop fills the target slot and the ones after it in
 * order, and it offers to prepare any sound that is not a 16-bit mono WAV at 31250 Hz. Folders are
 * refused without using up a slot, Cancel on the offer ends the drop, the drop stops at the last
 * slot, and a drop off the rows (slot -1) passes over a sound but opens a project file. Each test
 * scripts the whole conversation and then checks the slot texts.
 */
#include "commands/drop_commands.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;

// A sound that is no slot sound as it is (48 kHz, 24 bits, stereo), so a drop offers to
// prepare it.
class DropCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        ::mkdir((home / "pack").c_str(), 0755);
        // The name contains a space, which the expected name of the prepared copy keeps.
        test::WriteSound(home / "pack/Kick 48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2,
                         test::Sine(60, 0.7, 48000, 2, 0.5));
    }
    Message Offer(const std::string& name, const std::string& caption) {
        // The text names the file and the slot's display name, for example Cowbell for the slot
        // after TomL.
        return {"\"" + name + "\" is not a 16-bit mono WAV file at 31250 Hz that fits " + caption +
                    ".\nPrepare a copy that does, or use the file as it is?",
                "Prepare Sound", Buttons::PrepareUseAsIsCancel, Icon::Question};
    }
    // Looked up by name. The tests below show that Chna is the last slot.
    const int bd1 = FindSlot("BD1");
    const int chna = FindSlot("Chna");
};

TEST_F(DropCommands, DroppedSoundsFillFollowingSlotsOfferingPreparation) {
    test::WavFixture ready;
    ready.samples.assign(100, 500);
    test::WriteWav(home / "pack/ready.wav", ready);
    test::WavFixture slow = ready;
    slow.rate = 22050;
    test::WriteWav(home / "pack/slow.wav", slow);
    ::mkdir((home / "pack/folder").c_str(), 0755);
    int tomL = FindSlot("TomL");
    const Message folder{"A folder cannot go into a slot:\n" + home / "pack/folder", "Error",
                         Buttons::Ok, Icon::None};
    const Message rate{"Sample rate should ideally be 31250Hz. Recommend Resampling.",
                       "Please Note", Buttons::Ok, Icon::Information};
    // Expected in drop order. ready.wav fits and asks nothing, and the folder is refused between
    // the two offers.
    ui.Script({Expect::Message{Offer("Kick 48k.wav", "Cowbell"), Answer::Prepare},
               Expect::Prepare{home / "pack/Kick 48k.wav", tomL + 1, PrepareChoice{}},
               Expect::Message{folder},
               Expect::Message{Offer("slow.wav", "Claps"), Answer::UseAsIs},
               Expect::Message{rate}});
    Click([&] {
        DropFiles(state, tomL,
                  {home / "pack/ready.wav", home / "pack/Kick 48k.wav", home / "pack/folder",
                   home / "pack/slow.wav"});
    });
    EXPECT_EQ(ui.slotTexts[tomL], home / "pack/ready.wav");
    // ready.wav moved InstrumentsDir to the pack, so the prepared copy goes there.
    EXPECT_EQ(ui.slotTexts[tomL + 1], home / "pack/Kick 48k_Cowb_31250.wav");  // Cowb
    // The folder took no slot, so slow.wav lands at tomL + 2, not tomL + 3.
    EXPECT_EQ(ui.slotTexts[tomL + 2], home / "pack/slow.wav");                 // Clps
}

// Cancel, Esc or the close box on the offer ends the drop: that file and those after it stay
// out, and what was filled before stays.
TEST_F(DropCommands, CancelOnTheOfferEndsTheDropChangingNothingMore) {
    test::WavFixture ready;
    ready.samples.assign(100, 500);
    test::WriteWav(home / "pack/ready.wav", ready);
    const int tomL = FindSlot("TomL");
    ui.slotTexts[tomL + 1] = home / "old.wav";
    ui.Script({Expect::Message{Offer("Kick 48k.wav", "Cowbell"), Answer::Cancel}});
    Click([&] {
        DropFiles(state, tomL,
                  {home / "pack/ready.wav", home / "pack/Kick 48k.wav", home / "pack/ready.wav"});
    });
    EXPECT_EQ(ui.slotTexts[tomL], home / "pack/ready.wav");
    // The cancelled file's slot keeps its old text, and the third file is never placed.
    EXPECT_EQ(ui.slotTexts[tomL + 1], home / "old.wav");
    EXPECT_EQ(ui.slotTexts[tomL + 2], "");
    EXPECT_TRUE(ui.prepareDialogs.empty());
    // No prepared copy was written into the pack.
    EXPECT_EQ(test::Entries(home / "pack"),
              (std::vector<std::string>{"Kick 48k.wav", "ready.wav"}));
}

TEST_F(DropCommands, DropsStopAtTheLastSlotAndOffTheRowsNeedAProject) {
    test::WavFixture ready;
    ready.samples.assign(10, 500);
    test::WriteWav(home / "a.wav", ready);
    ui.Script({});  // nothing to ask or say
    // Only Chna is filled. The other two files have nowhere to go, and nothing wraps back.
    Click([&] { DropFiles(state, chna, {home / "a.wav", home / "a.wav", home / "a.wav"}); });
    EXPECT_EQ(ui.slotTexts[chna], home / "a.wav");
    EXPECT_EQ(ui.slotTexts[chna - 1], "");
    // A sound dropped off the rows does nothing, and the empty script shows that nothing is asked.
    Click([&] { DropFiles(state, -1, {home / "a.wav"}); });

    SlotTexts texts;
    texts[0] = home / "a.wav";
    SaveProjectFile(home / "kit.INI", texts, "");
    // The upper-case .INI extension is still taken as a project.
    Click([&] { DropFiles(state, -1, {home / "kit.INI"}); });
    EXPECT_EQ(ui.slotTexts[0], home / "a.wav");
    EXPECT_EQ(ui.slotTexts[chna], "");  // loading cleared the rest
    EXPECT_EQ(ui.StatusText(), "Projects Dir: " + home.path());
}

TEST_F(DropCommands, UnreadableDroppedFileGetsTheUsualMessage) {
    test::WriteText(home / "locked.wav", "x");
    ::chmod((home / "locked.wav").c_str(), 0);
    ui.Script({Expect::Message{"Unable to open WAV file!", "Error", Buttons::Ok, Icon::None}});
    // chmod 0 does not stop root, so when running as root a dangling link gives the unreadable
    // file instead.
    if (::geteuid() == 0) {
        // Root reads anything: a dangling link stands in for an unreadable file.
        ::symlink((home / "nowhere.wav").c_str(), (home / "dangling.wav").c_str());
        Click([&] { DropFiles(state, bd1, {home / "dangling.wav"}); });
    } else {
        Click([&] { DropFiles(state, bd1, {home / "locked.wav"}); });
    }
    EXPECT_EQ(ui.slotTexts[bd1], "");
}

}  // namespace
}  // namespace brevik

#include "commands/edit_image_commands.h"

#include <gtest/gtest.h>

#include "commands/image_commands.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_info.h"
#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Message;
using test::ReadBytes;

class EditImageCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        ui.statusTexts.clear();
    }

    // A kit built by Brevik: a kick in BD1 and a snare in SD2.
    std::string BuildKit(const std::string& name) {
        test::WriteRampWav(home / "kick.wav", 2000);
        test::WriteRampWav(home / "snare.wav", 5001);
        SlotTexts texts;
        texts[static_cast<std::size_t>(FindSlot("BD1"))] = home / "kick.wav";
        texts[static_cast<std::size_t>(FindSlot("SD2"))] = home / "snare.wav";
        const std::string image = home / name;
        EXPECT_TRUE(BuildEpromImage(image, texts, "/nonexistent/", nullptr));
        return image;
    }

    std::string ProjectsDir() const { return appFolder() + test::Native("/Projects"); }
};

TEST_F(EditImageCommands, AnImageFillsTheSlotsFromItsOwnFolderAndRebuildsUnchanged) {
    const std::string image = BuildKit("kit.bin");
    ui.ChooseFile(image).EnterText(ProjectsDir() + test::Native("/kit"));
    Click([&] { OpenImageForEditing(state); });

    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose EPROM Image to Open for Editing");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.bin"}}}));
    EXPECT_EQ(ui.fileDialogs[0].initialDir, state.folders.OpenBIN);
    ASSERT_EQ(ui.textsAsked.size(), 1u);
    EXPECT_EQ(ui.textsAsked[0].second, ProjectsDir() + test::Native("/kit"));  // proposed
    EXPECT_TRUE(ui.messages.empty());

    const std::string folder = ProjectsDir() + test::Native("/kit");
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("BD1"))],
              folder + test::Native("/BD1.wav"));
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("SD2"))],
              folder + test::Native("/SD2.wav"));
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("BD2"))], "");
    EXPECT_GT(ui.gauges[static_cast<std::size_t>(FindSlot("SD2"))], 0);
    EXPECT_EQ(ui.StatusText(), "Opened kit.bin for editing: " + folder + test::Native("/kit.ini"));
    EXPECT_EQ(state.paths.ProjectsDir, folder);  // as opening that project does

    // Create BIN from these slots gives the same image back.
    ui.ChooseFile(home / "again.bin");
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ReadBytes(home / "again.bin"), ReadBytes(image));
}

TEST_F(EditImageCommands, EachQuestionCancelsAndAFolderInUseIsAskedAbout) {
    const std::string image = BuildKit("kit.bin");
    const std::string folder = home / "edit";
    // Cancel at the file dialog, then at the folder question: nothing is written.
    ui.CancelFileDialog().ChooseFile(image).CancelText();
    Click([&] { OpenImageForEditing(state); });
    Click([&] { OpenImageForEditing(state); });
    EXPECT_FALSE(test::Exists(folder));
    EXPECT_TRUE(ui.statusTexts.empty());

    // A first extraction, then one over it: declined leaves the edited sound, OK replaces it.
    ui.ChooseFile(image).EnterText(folder);
    Click([&] { OpenImageForEditing(state); });
    test::WriteText(home / "edit/BD1.wav", "edited");
    ui.ChooseFile(image).EnterText(folder).Answer(Answer::Cancel);
    Click([&] { OpenImageForEditing(state); });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Confirm Overwrite");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
    EXPECT_NE(ui.messages[0].text.find(home / "edit/BD1.wav"), std::string::npos);
    EXPECT_EQ(test::ReadText(home / "edit/BD1.wav"), "edited");
    ui.ChooseFile(image).EnterText(folder).Answer(Answer::Ok);
    Click([&] { OpenImageForEditing(state); });
    EXPECT_NE(test::ReadText(home / "edit/BD1.wav"), "edited");
}

TEST_F(EditImageCommands, A27C160AsksForTheBankAndForeignCodesAreReportedOnce) {
    const std::string kit = BuildKit("kit.bin");
    std::vector<std::uint8_t> vast;
    for (int b = 0; b < 4; ++b) {
        auto bank = ReadBytes(kit);
        if (b == 2) bank[2 * SlotTable[static_cast<std::size_t>(FindSlot("Chna"))].FirstWord] = 5;
        vast.insert(vast.end(), bank.begin(), bank.end());
    }
    test::WriteBytes(home / "vast.bin", vast);

    ui.ChooseFile(home / "vast.bin").Choose(2).EnterText(home / "v");
    Click([&] { OpenImageForEditing(state); });
    ASSERT_EQ(ui.choicesAsked.size(), 1u);
    EXPECT_EQ(ui.choicesAsked[0].second.size(), 5u);
    EXPECT_TRUE(test::Exists(home / "v/bank3/vast.ini"));
    EXPECT_FALSE(test::Exists(home / "v/bank1"));
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("Chna"))], home / "v/bank3/Chna.wav");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].icon, Icon::Information);
    EXPECT_NE(ui.messages[0].text.find("Bank 3, China: 1 sample"), std::string::npos)
        << ui.messages[0].text;

    // All four: every bank written, bank 1 in the slots; cancelling the choice does nothing.
    ui.ChooseFile(home / "vast.bin").Choose(4).EnterText(home / "all");
    ui.ChooseFile(home / "vast.bin").CancelChoice();
    Click([&] { OpenImageForEditing(state); });
    Click([&] { OpenImageForEditing(state); });
    for (int b = 1; b <= 4; ++b) {
        EXPECT_TRUE(test::Exists(home / ("all/bank" + std::to_string(b) + "/vast.ini"))) << b;
    }
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("BD1"))], home / "all/bank1/BD1.wav");
}

TEST_F(EditImageCommands, WhatIsNotAnImageIsRefusedNamingIt) {
    test::WavFixture wav;
    wav.samples.assign((ImageBytes - 44) / 2, 7);
    test::WriteWav(home / "sound.bin", wav);
    ui.ChooseFile(home / "sound.bin");
    Click([&] { OpenImageForEditing(state); });
    EXPECT_EQ(ui.messages,
              (std::vector<Message>{
                  {"Operation failed. " + home / "sound.bin" + " is a WAV file, not an EPROM image",
                   "Brevik Open EPROM Image", Buttons::Ok, Icon::None}}));
    EXPECT_TRUE(ui.statusTexts.empty());
}

TEST_F(EditImageCommands, ABankThatIsAWavFileOfAnImagesSizeIsQuestioned) {
    test::WavFixture wav;
    wav.samples.assign((ImageBytes - 44) / 2, 7);
    test::WriteWav(home / "sound.bin", wav);
    ui.ChooseFile(home / "sound.bin").Answer(Answer::Cancel);
    ui.ChooseFile(home / "sound.bin").Answer(Answer::Ok);
    Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.banks[1], "");
    Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.banks[1], home / "sound.bin");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0],
              (Message{"sound.bin is a WAV file, not an EPROM image. Use it anyway?",
                       "BIN File Load", Buttons::OkCancel, Icon::Warning}));
}

}  // namespace
}  // namespace brevik

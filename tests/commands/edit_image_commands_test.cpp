/*
 * Tests opening an EPROM image for editing. The command extracts each used slot's sound and a
 * project file into a folder the user chooses, fills the slots from it, and moves the projects
 * folder there, so that building again reproduces the image. For a 27C160 image it first asks
 * which bank, or all four. It reports codes Brevik never writes, refuses a WAV file as an image,
 * and asks before replacing an earlier extraction. BuildKit makes the images with BuildEpromImage.
 */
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

using test::Expect;
using test::Message;
using test::ReadBytes;

// The folder question, proposing `proposed`; `answer` is what the user leaves in it.
Expect::Text FolderQuestion(const std::string& proposed, std::optional<std::string> answer) {
    // An answer of std::nullopt acts as Cancel, as the cancellation test uses it.
    return {"Folder for the slot sounds and the project file:", proposed, std::move(answer)};
}

// Which bank of a 27C160 image to open; `answer` is the user's pick.
Expect::Choice BankQuestion(const std::string& name, std::optional<int> answer) {
    // Index 0 is offered first. Answer 2 picks "Bank 3" and answer 4 picks all four, which the
    // tests check through the bank3 and bank1 to bank4 folders.
    return {name + " is a 27C160 image of four banks. Open which?",
            {"Bank 1", "Bank 2", "Bank 3", "Bank 4", "All four banks (bank 1 fills the slots)"},
            0,
            answer};
}

class EditImageCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Cleared after the base setup, so tests can require that a cancelled or refused command
        // leaves no status.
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
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(BuildEpromImage(image, texts, "/nonexistent/", nullptr));
        return image;
    }

    // Base of the proposed folder, to which the image's stem is added.
    std::string ProjectsDir() const { return appFolder() + test::Native("/Projects"); }
};

TEST_F(EditImageCommands, AnImageFillsTheSlotsFromItsOwnFolderAndRebuildsUnchanged) {
    const std::string image = BuildKit("kit.bin");
    // The proposal is the Projects folder plus the stem "kit". Answering with it unchanged accepts
    // it.
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, image},
               FolderQuestion(ProjectsDir() + test::Native("/kit"),
                              ProjectsDir() + test::Native("/kit"))});
    Click([&] { OpenImageForEditing(state); });

    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose EPROM Image to Open for Editing");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.bin"}}}));
    EXPECT_EQ(ui.fileDialogs[0].initialDir, state.folders.OpenBIN);

    const std::string folder = ProjectsDir() + test::Native("/kit");
    // Each used slot gets a WAV named after the slot in the chosen folder. BD2, unused in the kit,
    // stays empty.
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("BD1"))],
              folder + test::Native("/BD1.wav"));
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("SD2"))],
              folder + test::Native("/SD2.wav"));
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("BD2"))], "");
    EXPECT_GT(ui.gauges[static_cast<std::size_t>(FindSlot("SD2"))], 0);
    EXPECT_EQ(ui.StatusText(), "Opened kit.bin for editing: " + folder + test::Native("/kit.ini"));
    EXPECT_EQ(state.paths.ProjectsDir, folder);  // as opening that project does

    // Create BIN from these slots gives the same image back.
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, home / "again.bin"},
               Expect::Message{"Create BIN File - Completed!", "Brevik"}});
    Click([&] { CreateBinFile(state); });
    // Byte equality shows that the extraction kept everything the builder uses.
    EXPECT_EQ(ReadBytes(home / "again.bin"), ReadBytes(image));
}

TEST_F(EditImageCommands, EachQuestionCancelsAndAFolderInUseIsAskedAbout) {
    const std::string image = BuildKit("kit.bin");
    const std::string folder = home / "edit";
    // Cancel at the file dialog, then at the folder question: nothing is written.
    const std::string proposed = ProjectsDir() + test::Native("/kit");
    // Two clicks share this script. The first cancels the file dialog, and the second picks the
    // image and cancels the folder question.
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, std::nullopt},
               Expect::FileDialog{FileDialog::OpenImageForEditing, image},
               FolderQuestion(proposed, std::nullopt)});
    Click([&] { OpenImageForEditing(state); });
    Click([&] { OpenImageForEditing(state); });
    EXPECT_FALSE(test::Exists(folder));
    EXPECT_TRUE(ui.statusTexts.empty());

    // A first extraction, then one over it: declined leaves the edited sound, OK replaces it.
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, image},
               FolderQuestion(proposed, folder)});
    Click([&] { OpenImageForEditing(state); });
    // BD1 is marked as hand-edited, so the next two extractions show whether it is replaced.
    test::WriteText(home / "edit/BD1.wav", "edited");
    const Message overwrite{home / "edit/BD1.wav" + " and the other files of this image in " +
                                folder + " will be replaced. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
    // The proposal is now edit/kit, since the first extraction moved the projects folder to edit.
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, image},
               FolderQuestion(folder + test::Native("/kit"), folder),
               Expect::Message{overwrite, Answer::Cancel}});
    Click([&] { OpenImageForEditing(state); });
    EXPECT_EQ(test::ReadText(home / "edit/BD1.wav"), "edited");
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, image},
               FolderQuestion(folder + test::Native("/kit"), folder),
               Expect::Message{overwrite, Answer::Ok}});
    Click([&] { OpenImageForEditing(state); });
    EXPECT_NE(test::ReadText(home / "edit/BD1.wav"), "edited");
}

TEST_F(EditImageCommands, A27C160AsksForTheBankAndForeignCodesAreReportedOnce) {
    const std::string kit = BuildKit("kit.bin");
    std::vector<std::uint8_t> vast;
    for (int b = 0; b < 4; ++b) {
        auto bank = ReadBytes(kit);
        // 2 * FirstWord turns Chna's first word index into a byte offset. Only the third copy (b
        // == 2) changes, which the message reports as "Bank 3, China: 1 sample".
        if (b == 2) bank[2 * SlotTable[static_cast<std::size_t>(FindSlot("Chna"))].FirstWord] = 5;
        vast.insert(vast.end(), bank.begin(), bank.end());
    }
    test::WriteBytes(home / "vast.bin", vast);

    const Message foreign{
        "vast.bin was not made by Brevik: some of its codes are ones Brevik "
        "never writes. They were replaced by the nearest codes Brevik writes, so "
        "a new build differs there:\nBank 3, China: 1 sample",
        "Brevik Open EPROM Image", Buttons::Ok, Icon::Information};
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, home / "vast.bin"},
               BankQuestion("vast.bin", 2),
               FolderQuestion(ProjectsDir() + test::Native("/vast"), home / "v"),
               Expect::Message{foreign}});
    Click([&] { OpenImageForEditing(state); });
    // Only the chosen bank is written, in a bank3 subfolder of the answer.
    EXPECT_TRUE(test::Exists(home / "v/bank3/vast.ini"));
    EXPECT_FALSE(test::Exists(home / "v/bank1"));
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("Chna"))], home / "v/bank3/Chna.wav");

    // All four: every bank written, bank 1 in the slots; cancelling the choice does nothing.
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, home / "vast.bin"},
               BankQuestion("vast.bin", 4), FolderQuestion(home / "v/bank3/vast", home / "all"),
               Expect::Message{foreign},
               Expect::FileDialog{FileDialog::OpenImageForEditing, home / "vast.bin"},
               BankQuestion("vast.bin", std::nullopt)});
    Click([&] { OpenImageForEditing(state); });
    Click([&] { OpenImageForEditing(state); });
    for (int b = 1; b <= 4; ++b) {
        EXPECT_TRUE(test::Exists(home / ("all/bank" + std::to_string(b) + "/vast.ini"))) << b;
    }
    EXPECT_EQ(ui.slotTexts[static_cast<std::size_t>(FindSlot("BD1"))], home / "all/bank1/BD1.wav");
}

TEST_F(EditImageCommands, WhatIsNotAnImageIsRefusedNamingIt) {
    test::WavFixture wav;
    // With a 44-byte header and two bytes per sample, the WAV file is exactly ImageBytes long.
    wav.samples.assign((ImageBytes - 44) / 2, 7);
    test::WriteWav(home / "sound.bin", wav);
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, home / "sound.bin"},
               Expect::Message{
                   "Operation failed. " + home / "sound.bin" + " is a WAV file, not an EPROM image",
                   "Brevik Open EPROM Image", Buttons::Ok, Icon::None}});
    Click([&] { OpenImageForEditing(state); });
    EXPECT_TRUE(ui.statusTexts.empty());
}

TEST_F(EditImageCommands, ABankThatIsAWavFileOfAnImagesSizeIsQuestioned) {
    test::WavFixture wav;
    wav.samples.assign((ImageBytes - 44) / 2, 7);
    test::WriteWav(home / "sound.bin", wav);
    const Message question{"sound.bin is a WAV file, not an EPROM image. Use it anyway?",
                           "BIN File Load", Buttons::OkCancel, Icon::Warning};
    ui.Script({Expect::FileDialog{FileDialog::Open27C400BinFile, home / "sound.bin"},
               Expect::Message{question, Answer::Cancel},
               Expect::FileDialog{FileDialog::Open27C400BinFile, home / "sound.bin"},
               Expect::Message{question, Answer::Ok}});
    // Bank numbers start at 1, so bank 2 goes to banks[1]. Cancel leaves it empty, and OK accepts
    // the WAV.
    Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.banks[1], "");
    Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.banks[1], home / "sound.bin");
}

}  // namespace
}  // namespace brevik

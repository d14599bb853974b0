/*
 * Tests the image commands: building a 27C400 BIN from the slot sounds, converting a BIN to a WAV,
 * and building a 27C160 Vastbank from four bank files. Each test scripts the file dialogs and
 * message boxes of a ScriptedUi, runs the command through Click, and checks the sizes of the files
 * written, the folders and settings updated, the busy counters and the status text. Cancelling,
 * declining an overwrite or a failed write must leave existing files as they were. The Vastbank
 * fixture puts one valid 27C400 image into all four bank fields, so each test changes only what it
 * is about.
 */
#include "commands/image_commands.h"

#include <gtest/gtest.h>

#include "core/eprom/image_builder.h"
#include "core/io/ini_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadBytes;

Message Notice(const std::string& text, const std::string& caption) {
    // An OK-only box without an icon, the form of the notices and completion boxes these commands
    // show.
    return {text, caption, Buttons::Ok, Icon::None};
}
const Message kBinOverwrite{"BIN file with this name already exists. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};

class ImageCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Every test writes its outputs into this folder, which must exist before any save.
        test::MakeFolder(home / "out");
    }
    // Reads a key from APPL_PATHS of the settings file; a file that fails to load fails the test
    // here, so a missing settings file cannot pass as an empty value.
    std::string SettingsValue(const char* key) {
        IniFile ini;
        EXPECT_TRUE(ini.Load(settingsFile()).loaded());
        return ini.Read("APPL_PATHS", key);
    }
};

TEST_F(ImageCommands, CreateBinCancelledAndDeclined) {
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, std::nullopt},
               Expect::Message{Notice("Operation cancelled by user.", "Brevik Create Bin File")}});
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose name for 27C400 BIN file");
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyR100EPROM.BIN");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.BIN"}}}));

    // The one-byte file lets the test show that a declined overwrite left it unchanged.
    test::WriteBytes(home / "out/old.bin", {1});
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, home / "out/old.bin"},
               Expect::Message{kBinOverwrite, Answer::Cancel}});
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ReadBytes(home / "out/old.bin"), std::vector<std::uint8_t>{1});
    // busyCount stays 0: neither the cancel nor the declined overwrite started any work.
    EXPECT_EQ(ui.busyCount, 0);
}

TEST_F(ImageCommands, CreateBinWithMissingSlotsReportsEachThenCompletes) {
    test::WriteRampWav(home / "k.wav", 100);
    ui.slotTexts[FindSlot("BD1")] = home / "k.wav";
    ui.slotTexts[FindSlot("SD1")] = home / "missing1.wav";
    ui.slotTexts[FindSlot("HHCL")] = home / "missing2.wav";
    // A name with a space and a non-ASCII letter checks that the path reaches the file system
    // unchanged.
    std::string out = home / "out/My Kit ä.BIN";
    const Message missing = Notice(kSlotOpenFailedText, "Brevik Error");
    // One error box for each slot whose file is missing (SD1 and HHCL), then completion; the image
    // is still written at its full 524288 bytes.
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, out}, Expect::Message{missing},
               Expect::Message{missing},
               Expect::Message{Notice("Create BIN File - Completed!", "Brevik")}});
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ReadBytes(out).size(), 524288u);
    EXPECT_EQ(ui.busyCount, 1);
    EXPECT_EQ(ui.busyNow, 0);
    EXPECT_EQ(state.paths.OutputDir, home / "out");
    EXPECT_EQ(state.folders.OpenBIN, home / "out");
    // Saving moves OutputDir and the open-BIN folder to the chosen folder, while the save dialog
    // keeps its own.
    EXPECT_EQ(state.folders.SaveBINFile,
              appFolder() + test::Native("/Output"));  // keeps its own folder
    EXPECT_EQ(ui.StatusText(), "Output Dir: " + home / "out");
    EXPECT_EQ(SettingsValue("OutputDir"), home / "out");
}

TEST_F(ImageCommands, CreateBinFailureIsNotCompletion) {
    const Message failed =
        Notice("Operation failed. Could not open or create file.", "Brevik Create Bin File");
    // A path inside a missing folder fails when the file is opened, before any overwrite question.
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, home / "no-such-folder/x.bin"},
               Expect::Message{failed}});
    Click([&] { CreateBinFile(state); });
#ifndef _WIN32  // no device refuses writes there
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, "/dev/full"},
               Expect::Message{kBinOverwrite, Answer::Ok},  // it exists, so the question comes
               Expect::Message{failed}});
    Click([&] { CreateBinFile(state); });
#endif
    // After both failures OutputDir keeps its start value, no status is set and no settings file
    // is written, so a failure is never treated like a completion.
    EXPECT_EQ(state.paths.OutputDir, appFolder() + test::Native("/Output"));
    EXPECT_TRUE(ui.statusTexts.empty());
    EXPECT_EQ(ui.busyNow, 0);
    EXPECT_FALSE(test::Exists(settingsFile()));
}

TEST_F(ImageCommands, CreateBinStopsAtAnUnwritableSettingsFile) {
    // The settings file lies in a missing folder, so saving the settings fails and its message
    // takes the place of the completion box.
    state.paths.SettingsFile = home / "gone/Brevik.ini";
    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, home / "out/a.bin"},
               NoTemporaryFileIn(home / "gone/Brevik.ini", home / "gone")});  // no "Completed!"
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.busyNow, 0);
}

TEST_F(ImageCommands, ConvertImageToWav) {
    const std::string caption = "Brevik Bin to WAV";
    const Message question{
        "Operation will create a file using the same name except with a WAV file extension.\n"
        "This file can be used for checking levels and other testing. Proceed?",
        caption, Buttons::OkCancel, Icon::None};
    const Message cancelled = Notice("Operation cancelled by user.", caption);
    test::WriteBytes(home / "out/kit.BIN", test::PatternImage(1));

    // A cancelled file dialog still shows the cancel notice.
    ui.Script({Expect::FileDialog{FileDialog::OpenBIN, std::nullopt}, Expect::Message{cancelled}});
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ui.fileDialogs.back().title, "Choose 27C400 BIN File to convert to WAV");
    EXPECT_EQ(ui.fileDialogs.back().filters,
              (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.bin"}}}));
    // Declining the Proceed question also shows the cancel notice, and no WAV is written.
    ui.Script({Expect::FileDialog{FileDialog::OpenBIN, home / "out/kit.BIN"},
               Expect::Message{question, Answer::Cancel}, Expect::Message{cancelled}});
    Click([&] { CreateWavFile(state); });
    EXPECT_FALSE(test::Exists(home / "out/kit.wav"));

    // Proceeding writes the WAV beside the BIN under the same name with a .wav extension, here
    // 524288 bytes, and moves the open-BIN folder, the status and the settings to that folder.
    ui.Script({Expect::FileDialog{FileDialog::OpenBIN, home / "out/kit.BIN"},
               Expect::Message{question, Answer::Ok},
               Expect::Message{Notice("Create WAV File - Completed!", "Brevik")}});
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ReadBytes(home / "out/kit.wav").size(), 524288u);
    EXPECT_EQ(state.folders.OpenBIN, home / "out");
    EXPECT_EQ(ui.StatusText(), "Output Dir: " + home / "out");
    EXPECT_EQ(SettingsValue("OutputDir"), home / "out");

    // An image named .wav would be its own output: refused before anything is opened.
    test::WriteBytes(home / "out/img.WAV", test::PatternImage(2));
    ui.Script({Expect::FileDialog{FileDialog::OpenBIN, home / "out/img.WAV"},
               Expect::Message{
                   Notice("Operation failed. The BIN file name must not end in .wav.", caption)}});
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ReadBytes(home / "out/img.WAV"), test::PatternImage(2));

    // The missing BIN is only found after Proceed, so the question comes first and the failure
    // follows it.
    ui.Script(
        {Expect::FileDialog{FileDialog::OpenBIN, home / "out/none.bin"},
         Expect::Message{question, Answer::Ok},
         Expect::Message{Notice("Operation failed. Could not open or create file.", caption)}});
    Click([&] { CreateWavFile(state); });
}

// Each Vastbank test starts with all four banks naming the same whole image, which is allowed.
class Vastbank : public ImageCommands {
  protected:
    void SetUp() override {
        ImageCommands::SetUp();
        test::WriteBytes(home / "out/a.bin", test::PatternImage(1));
        for (int b = 1; b <= 4; ++b) ui.SetBankText(b, home / "out/a.bin");
    }
    const Message completed = Notice("Create Vastbank BIN File - Completed!", "Brevik");
    const Message failed = Notice("Error: Create Vastbank BIN File - Failed!", "Brevik");
};

TEST_F(Vastbank, BrowseAcceptsOnlyWholeImages) {
    // One byte short of 524288 and one byte over are both refused with the same length message.
    test::WriteBytes(home / "out/short.bin", test::PatternImage(1, 524287));
    test::WriteBytes(home / "out/long.bin", test::PatternImage(1, 524289));
    ui.SetBankText(2, "earlier");
    const Message length =
        Notice("ERROR: File length should be 512k (524,288 bytes).", "BIN File Load");
    ui.Script({Expect::FileDialog{FileDialog::Open27C400BinFile, home / "out/short.bin"},
               Expect::Message{length},
               Expect::FileDialog{FileDialog::Open27C400BinFile, home / "out/long.bin"},
               Expect::Message{length},
               Expect::FileDialog{FileDialog::Open27C400BinFile, std::nullopt}});
    // Three clicks use up the short file, the long file and a cancel; none of them changes the
    // bank text.
    for (int i = 0; i < 3; ++i) Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.BankText(2), "earlier");
    ui.Script({Expect::FileDialog{FileDialog::Open27C400BinFile, home / "out/a.bin"}});
    Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.BankText(2), home / "out/a.bin");
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose 27C400 BIN File to add to 27C160 bank");
    // Removing a bank empties its text.
    Click([&] { RemoveBank(state, 2); });
    EXPECT_EQ(ui.BankText(2), "");
}

TEST_F(Vastbank, AllFourBanksAreNeededButBlanksCount) {
    // An empty bank is refused before any file dialog.
    ui.SetBankText(3, "");
    ui.Script({Expect::Message{Notice(
        "ERROR: All four 27C400 BIN files must be specified. Duplicates are OK.", "Brevik")}});
    Click([&] { CreateVastbank(state); });

    // Three spaces count as filled, so the save dialog comes and the build fails on the file; the
    // status names the bank, and no output is left behind.
    ui.SetBankText(3, "   ");  // filled, though no such file
    ui.Script({Expect::FileDialog{FileDialog::Save27C160BinFile, home / "out/v.bin"},
               Expect::Message{failed}});
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(ui.StatusText(), "File 3:    ");
    EXPECT_FALSE(state.imageCreated);
    EXPECT_FALSE(test::Exists(home / "out/v.bin"));
}

// Expect::Vastbank runs Create inside the dialog the menu command opens. The save starts in
// OutputDir, the status shows each bank as it is read, and OutputDir then moves to the folder
// saved into, in memory only.
TEST_F(Vastbank, MenuCommandRunsDialogAndTakesFolderInMemoryOnly) {
    state.paths.OutputDir = home / "out";
    test::MakeFolder(home / "vast");
    ui.Script({Expect::Vastbank{[&] { Click([&] { CreateVastbank(state); }); }},
               Expect::FileDialog{FileDialog::Save27C160BinFile, home / "vast/v.bin"},
               Expect::Message{completed},
               Expect::CloseVastbank{}});  // closed after the completion box
    Click([&] { CreateVastbankBinFile(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose name for 27C160 \"Vastbank\" BIN file");
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyR100Vastbank.BIN");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, home / "out");
    EXPECT_EQ(ReadBytes(home / "vast/v.bin").size(), 2097152u);
    EXPECT_EQ(ui.statusAtPaint,
              (std::vector<std::string>{
                  "File 1: " + home / "out/a.bin", "File 2: " + home / "out/a.bin",
                  "File 3: " + home / "out/a.bin", "File 4: " + home / "out/a.bin"}));
    EXPECT_EQ(state.paths.OutputDir, home / "vast");
    EXPECT_EQ(ui.StatusText(), "Output Dir: " + home / "vast");
    EXPECT_FALSE(test::Exists(settingsFile()));  // not written by this command
    EXPECT_EQ(state.folders.OpenBIN, appFolder() + test::Native("/Output"));  // no dialog moved

    // Closed later without Create: the flag from the earlier success still holds.
    state.paths.OutputDir = "/somewhere";
    ui.Script({Expect::Vastbank{}});
    Click([&] { CreateVastbankBinFile(state); });
    EXPECT_EQ(state.paths.OutputDir, home / "vast");
}

TEST_F(Vastbank, VanishedBankFailsKeepsDialogOpenAndNamesTheBank) {
    // Bank 3 names a file that does not exist; the overwrite question is answered Ok before the
    // build fails on it.
    ui.SetBankText(3, home / "out/vanished.bin");
    test::WriteBytes(home / "vast-old.bin", {5});
    ui.Script({Expect::FileDialog{FileDialog::Save27C160BinFile, home / "vast-old.bin"},
               Expect::Message{kBinOverwrite, Answer::Ok}, Expect::Message{failed}});
    ui.vastbankOpen = true;
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(ui.StatusText(), "File 3: " + home / "out/vanished.bin");
    // After the failure the dialog stays open, no image is marked created, the old file keeps its
    // single byte and busy is released.
    EXPECT_TRUE(ui.vastbankOpen);
    EXPECT_FALSE(state.imageCreated);
    EXPECT_EQ(ReadBytes(home / "vast-old.bin"), std::vector<std::uint8_t>{5});
    EXPECT_EQ(ui.busyNow, 0);
}

TEST_F(Vastbank, CancelledSaveOrOverwriteWritesNothing) {
    test::WriteBytes(home / "v.bin", {5});
    // The first click cancels the save dialog and the second declines the overwrite; neither
    // writes anything or becomes busy.
    ui.Script({Expect::FileDialog{FileDialog::Save27C160BinFile, std::nullopt},
               Expect::FileDialog{FileDialog::Save27C160BinFile, home / "v.bin"},
               Expect::Message{kBinOverwrite, Answer::Cancel}});
    Click([&] { CreateVastbank(state); });
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(ReadBytes(home / "v.bin"), std::vector<std::uint8_t>{5});
    EXPECT_EQ(ui.busyCount, 0);
}

}  // namespace
}  // namespace brevik

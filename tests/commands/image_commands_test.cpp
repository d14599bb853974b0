#include "commands/image_commands.h"

#include <gtest/gtest.h>

#include "core/eprom/image_builder.h"
#include "core/io/ini_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Message;
using test::ReadBytes;

Message Notice(const std::string& text, const std::string& caption) {
    return {text, caption, Buttons::Ok, Icon::None};
}
const Message kBinOverwrite{"BIN file with this name already exists. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};

class ImageCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        test::MakeFolder(home / "out");
    }
    std::string SettingsValue(const char* key) {
        IniFile ini;
        EXPECT_TRUE(ini.Load(settingsFile()).loaded());
        return ini.Read("APPL_PATHS", key);
    }
};

TEST_F(ImageCommands, CreateBinCancelledAndDeclined) {
    ui.CancelFileDialog();
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose name for 27C400 BIN file");
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyR100EPROM.BIN");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.BIN"}}}));
    EXPECT_EQ(ui.messages, std::vector<Message>{
                               Notice("Operation cancelled by user.", "Brevik Create Bin File")});

    ui.messages.clear();
    test::WriteBytes(home / "out/old.bin", {1});
    ui.ChooseFile(home / "out/old.bin").Answer(Answer::Cancel);
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.messages, std::vector<Message>{kBinOverwrite});
    EXPECT_EQ(ReadBytes(home / "out/old.bin"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(ui.busyCount, 0);
}

TEST_F(ImageCommands, CreateBinWithMissingSlotsReportsEachThenCompletes) {
    test::WriteRampWav(home / "k.wav", 100);
    ui.slotTexts[FindSlot("BD1")] = home / "k.wav";
    ui.slotTexts[FindSlot("SD1")] = home / "missing1.wav";
    ui.slotTexts[FindSlot("HHCL")] = home / "missing2.wav";
    std::string out = home / "out/My Kit ä.BIN";
    ui.ChooseFile(out);
    Click([&] { CreateBinFile(state); });
    const Message missing = Notice(kSlotOpenFailedText, "Brevik Error");
    EXPECT_EQ(
        ui.messages,
        (std::vector<Message>{missing, missing, Notice("Create BIN File - Completed!", "Brevik")}));
    EXPECT_EQ(ReadBytes(out).size(), 524288u);
    EXPECT_EQ(ui.busyCount, 1);
    EXPECT_EQ(ui.busyNow, 0);
    EXPECT_EQ(state.paths.OutputDir, home / "out");
    EXPECT_EQ(state.folders.OpenBIN, home / "out");
    EXPECT_EQ(state.folders.SaveBINFile,
              appFolder() + test::Native("/Output"));  // keeps its own folder
    EXPECT_EQ(ui.StatusText(), "Output Dir: " + home / "out");
    EXPECT_EQ(SettingsValue("OutputDir"), home / "out");
}

TEST_F(ImageCommands, CreateBinFailureIsNotCompletion) {
    ui.ChooseFile(home / "no-such-folder/x.bin");
    Click([&] { CreateBinFile(state); });
    const Message failed =
        Notice("Operation failed. Could not open or create file.", "Brevik Create Bin File");
#ifndef _WIN32
    ui.ChooseFile("/dev/full").Answer(Answer::Ok);  // exists, so the overwrite question comes
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.messages, (std::vector<Message>{failed, kBinOverwrite, failed}));
#else
    EXPECT_EQ(ui.messages, (std::vector<Message>{failed}));  // no device refuses writes here
#endif
    EXPECT_EQ(state.paths.OutputDir, appFolder() + test::Native("/Output"));
    EXPECT_TRUE(ui.statusTexts.empty());
    EXPECT_EQ(ui.busyNow, 0);
    EXPECT_FALSE(test::Exists(settingsFile()));
}

TEST_F(ImageCommands, CreateBinStopsAtAnUnwritableSettingsFile) {
    state.paths.SettingsFile = home / "gone/Brevik.ini";
    ui.ChooseFile(home / "out/a.bin");
    Click([&] { CreateBinFile(state); });
    ExpectNoTemporaryFileIn(home / "gone/Brevik.ini", home / "gone");
    EXPECT_TRUE(ui.messages.empty());  // no "Completed!"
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

    ui.CancelFileDialog();
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ui.fileDialogs.back().title, "Choose 27C400 BIN File to convert to WAV");
    EXPECT_EQ(ui.fileDialogs.back().filters,
              (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.bin"}}}));
    ui.ChooseFile(home / "out/kit.BIN").Answer(Answer::Cancel);
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ui.messages, (std::vector<Message>{cancelled, question, cancelled}));
    EXPECT_FALSE(test::Exists(home / "out/kit.wav"));

    ui.messages.clear();
    ui.ChooseFile(home / "out/kit.BIN").Answer(Answer::Ok);
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ui.messages,
              (std::vector<Message>{question, Notice("Create WAV File - Completed!", "Brevik")}));
    EXPECT_EQ(ReadBytes(home / "out/kit.wav").size(), 524288u);
    EXPECT_EQ(state.folders.OpenBIN, home / "out");
    EXPECT_EQ(ui.StatusText(), "Output Dir: " + home / "out");
    EXPECT_EQ(SettingsValue("OutputDir"), home / "out");

    // An image named .wav would be its own output: refused before anything is opened.
    ui.messages.clear();
    test::WriteBytes(home / "out/img.WAV", test::PatternImage(2));
    ui.ChooseFile(home / "out/img.WAV");
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ui.messages,
              std::vector<Message>{
                  Notice("Operation failed. The BIN file name must not end in .wav.", caption)});
    EXPECT_EQ(ReadBytes(home / "out/img.WAV"), test::PatternImage(2));

    ui.messages.clear();
    ui.ChooseFile(home / "out/none.bin").Answer(Answer::Ok);
    Click([&] { CreateWavFile(state); });
    EXPECT_EQ(ui.messages,
              (std::vector<Message>{
                  question, Notice("Operation failed. Could not open or create file.", caption)}));
}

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
    test::WriteBytes(home / "out/short.bin", test::PatternImage(1, 524287));
    test::WriteBytes(home / "out/long.bin", test::PatternImage(1, 524289));
    ui.SetBankText(2, "earlier");
    ui.ChooseFile(home / "out/short.bin").ChooseFile(home / "out/long.bin").CancelFileDialog();
    for (int i = 0; i < 3; ++i) Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.BankText(2), "earlier");
    const Message length =
        Notice("ERROR: File length should be 512k (524,288 bytes).", "BIN File Load");
    EXPECT_EQ(ui.messages, (std::vector<Message>{length, length}));
    ui.ChooseFile(home / "out/a.bin");
    Click([&] { BrowseBank(state, 2); });
    EXPECT_EQ(ui.BankText(2), home / "out/a.bin");
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose 27C400 BIN File to add to 27C160 bank");
    Click([&] { RemoveBank(state, 2); });
    EXPECT_EQ(ui.BankText(2), "");
}

TEST_F(Vastbank, AllFourBanksAreNeededButBlanksCount) {
    ui.SetBankText(3, "");
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(
        ui.messages,
        std::vector<Message>{Notice(
            "ERROR: All four 27C400 BIN files must be specified. Duplicates are OK.", "Brevik")});
    EXPECT_TRUE(ui.fileDialogs.empty());

    ui.messages.clear();
    ui.SetBankText(3, "   ");  // filled, though no such file
    ui.ChooseFile(home / "out/v.bin");
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(ui.messages, std::vector<Message>{failed});
    EXPECT_EQ(ui.StatusText(), "File 3:    ");
    EXPECT_FALSE(state.imageCreated);
    EXPECT_FALSE(test::Exists(home / "out/v.bin"));
}

TEST_F(Vastbank, MenuCommandRunsDialogAndTakesFolderInMemoryOnly) {
    state.paths.OutputDir = home / "out";
    test::MakeFolder(home / "vast");
    ui.onVastbankShown = [&] {
        ui.ChooseFile(home / "vast/v.bin");
        Click([&] { CreateVastbank(state); });
        EXPECT_FALSE(ui.vastbankOpen);  // closed after the completion box
    };
    Click([&] { CreateVastbankBinFile(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Choose name for 27C160 \"Vastbank\" BIN file");
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyR100Vastbank.BIN");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, home / "out");
    EXPECT_EQ(ui.messages, std::vector<Message>{completed});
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
    ui.onVastbankShown = nullptr;
    Click([&] { CreateVastbankBinFile(state); });
    EXPECT_EQ(state.paths.OutputDir, home / "vast");
    EXPECT_EQ(ui.fileDialogs.size(), 1u);
}

TEST_F(Vastbank, VanishedBankFailsKeepsDialogOpenAndNamesTheBank) {
    ui.SetBankText(3, home / "out/vanished.bin");
    test::WriteBytes(home / "vast-old.bin", {5});
    ui.ChooseFile(home / "vast-old.bin").Answer(Answer::Ok);
    ui.vastbankOpen = true;
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(ui.messages, (std::vector<Message>{kBinOverwrite, failed}));
    EXPECT_EQ(ui.StatusText(), "File 3: " + home / "out/vanished.bin");
    EXPECT_TRUE(ui.vastbankOpen);
    EXPECT_FALSE(state.imageCreated);
    EXPECT_EQ(ReadBytes(home / "vast-old.bin"), std::vector<std::uint8_t>{5});
    EXPECT_EQ(ui.busyNow, 0);
}

TEST_F(Vastbank, CancelledSaveOrOverwriteWritesNothing) {
    test::WriteBytes(home / "v.bin", {5});
    ui.CancelFileDialog().ChooseFile(home / "v.bin").Answer(Answer::Cancel);
    Click([&] { CreateVastbank(state); });
    Click([&] { CreateVastbank(state); });
    EXPECT_EQ(ui.messages, std::vector<Message>{kBinOverwrite});
    EXPECT_EQ(ReadBytes(home / "v.bin"), std::vector<std::uint8_t>{5});
    EXPECT_EQ(ui.busyCount, 0);
}

}  // namespace
}  // namespace brevik

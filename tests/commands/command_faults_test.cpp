// The desktop commands against a file system that misbehaves: every failure says so, and
// nothing reports "Completed!" after a write that did not happen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "commands/edit_image_commands.h"
#include "commands/image_commands.h"
#include "commands/project_commands.h"
#include "commands/slot_commands.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Message;

class CommandFaults : public test::CommandTest {
  protected:
    bool Said(const std::string& text) const {
        for (const auto& m : ui.messages) {
            if (m.text == text) return true;
        }
        return false;
    }
};

// One way a desktop command's output can fail: the files it starts from, the user's answers,
// the command, and the whole conversation that must follow. Nothing says "Completed!", and
// the files named in `unchanged` keep their bytes.
struct OutputFault {
    const char* name;
    std::function<void(test::ScriptedUi& ui, const test::TempDir& home)> setup;
    std::function<void(AppState&)> command;
    std::function<std::vector<Message>(const test::TempDir& home)> conversation;
    std::vector<std::string> unchanged;  // names in the home folder
};

void PrintTo(const OutputFault& c, std::ostream* os) {
    *os << c.name;
}

const Message kOverwriteBin{"BIN file with this name already exists. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
const Message kOverwriteWav{"WAV file with this name already exists. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
const Message kProceedToWav{
    "Operation will create a file using the same name except with a WAV file "
    "extension.\nThis file can be used for checking levels and other "
    "testing. Proceed?",
    "Brevik Bin to WAV", Buttons::OkCancel, Icon::None};
const Message kToWavFailed{"Operation failed. Could not open or create file.", "Brevik Bin to WAV",
                           Buttons::Ok, Icon::None};
const Message kVastbankFailed{"Error: Create Vastbank BIN File - Failed!", "Brevik", Buttons::Ok,
                              Icon::None};
// The refusal of an output that is one of the command's own inputs, naming both.
Message OwnInput(const std::string& caption, const std::string& target, const std::string& input) {
    return {"Operation failed. Could not write " + target + ": it is the same file as the input " +
                input + ", which would be lost",
            caption, Buttons::Ok, Icon::None};
}
const Message kUlawFailed{"Could not convert the u-law file to WAV!", "Error", Buttons::Ok,
                          Icon::None};

class CommandOutputFault : public test::CommandTest,
                           public ::testing::WithParamInterface<OutputFault> {};

const std::vector<OutputFault>& OutputFaults() {
    static const std::vector<OutputFault> cases = {
        // The image's WAV name leads to a full device.
        {"WavOfAnImageToAFullDisk",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             ::symlink("/dev/full", (home / "kit.wav").c_str());
             ui.ChooseFile(home / "kit.bin").Answer(Answer::Ok);
         },
         [](AppState& state) { CreateWavFile(state); },
         [](const test::TempDir&) {
             return std::vector<Message>{kProceedToWav, kToWavFailed};
         },
         {"kit.bin"}},
        // The image's WAV name is a link to the image itself: writing it would destroy the image.
        {"WavOfAnImageOverTheImage",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             ::symlink("kit.bin", (home / "kit.wav").c_str());
             ui.ChooseFile(home / "kit.bin");
         },
         [](AppState& state) { CreateWavFile(state); },
         [](const test::TempDir& home) {
             return std::vector<Message>{
                 OwnInput("Brevik Bin to WAV", home / "kit.wav", home / "kit.bin")};
         },
         {"kit.bin"}},
        {"VastbankToAFullDisk",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             for (int b = 1; b <= 4; ++b) ui.SetBankText(b, home / "kit.bin");
             ui.ChooseFile("/dev/full").Answer(Answer::Ok);
         },
         [](AppState& state) { CreateVastbank(state); },
         [](const test::TempDir&) {
             return std::vector<Message>{kOverwriteBin, kVastbankFailed};
         },
         {"kit.bin"}},
        {"VastbankOverOneOfItsBanks",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "a.bin", test::PatternImage(1));
             test::WriteBytes(home / "b.bin", test::PatternImage(2));
             for (int b = 1; b <= 4; ++b) ui.SetBankText(b, home / (b == 2 ? "b.bin" : "a.bin"));
             ui.ChooseFile(home / "b.bin");
         },
         [](AppState& state) { CreateVastbank(state); },
         [](const test::TempDir& home) {
             return std::vector<Message>{OwnInput("Brevik", home / "b.bin", home / "b.bin")};
         },
         {"a.bin", "b.bin"}},
        {"ImageOverOneOfItsSlotSounds",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteRampWav(home / "k.wav", 100);
             ui.slotTexts[5] = home / "k.wav";
             ui.ChooseFile(home / "k.wav");
         },
         [](AppState& state) { CreateBinFile(state); },
         [](const test::TempDir& home) {
             return std::vector<Message>{
                 OwnInput("Brevik Create Bin File", home / "k.wav", home / "k.wav")};
         },
         {"k.wav"}},
        // A u-law import whose WAV name leads to the device, or back to the raw file itself.
        {"UlawImportToAFullDisk",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "snare.obj", {1, 2, 3});
             ::symlink("/dev/full", (home / "snare.wav").c_str());
             ui.ChooseFile(home / "snare.obj").EnterRate(31250).Answer(Answer::Ok);
         },
         [](AppState& state) { BrowseSlot(state, 0); },
         [](const test::TempDir&) {
             return std::vector<Message>{kOverwriteWav, kUlawFailed};
         },
         {"snare.obj"}},
        {"UlawImportOverTheRawFile",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "snare.obj", {1, 2, 3});
             ::symlink("snare.obj", (home / "snare.wav").c_str());
             ui.ChooseFile(home / "snare.obj");
         },
         [](AppState& state) { BrowseSlot(state, 0); },
         [](const test::TempDir& home) {
             return std::vector<Message>{OwnInput("Error", home / "snare.wav", home / "snare.obj")};
         },
         {"snare.obj"}},
        // A slot sound of the image's extraction is a link back to the image.
        {"ExtractionOverTheImage",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             ::mkdir((home / "edit").c_str(), 0755);
             ::symlink("../kit.bin", (home / "edit/BD1.wav").c_str());
             ui.ChooseFile(home / "kit.bin").EnterText(home / "edit");
         },
         [](AppState& state) { OpenImageForEditing(state); },
         [](const test::TempDir& home) {
             return std::vector<Message>{
                 OwnInput("Brevik Open EPROM Image", home / "edit/BD1.wav", home / "kit.bin")};
         },
         {"kit.bin"}},
    };
    return cases;
}

TEST_P(CommandOutputFault, FailsAndLeavesItsInputs) {
    const OutputFault& c = GetParam();
    c.setup(ui, home);
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& name : c.unchanged) before.push_back(test::ReadBytes(home / name));
    Click([&] { c.command(state); });
    EXPECT_EQ(ui.messages, c.conversation(home));
    EXPECT_TRUE(ui.errors.empty());
    for (std::size_t i = 0; i < c.unchanged.size(); ++i) {
        EXPECT_EQ(test::ReadBytes(home / c.unchanged[i]), before[i]) << c.unchanged[i];
    }
    EXPECT_FALSE(state.imageCreated);
    EXPECT_EQ(ui.slotTexts[0], "");
    EXPECT_TRUE(ui.ScriptUsedUp());
    for (const auto& entry : home.Entries())
        EXPECT_EQ(entry.rfind(".brevik-", 0), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(Faults, CommandOutputFault, ::testing::ValuesIn(OutputFaults()),
                         [](const ::testing::TestParamInfo<OutputFault>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(CommandFaults, SettingsOrProjectOnAFullDiskEndTheCommand) {
    ui.ChooseFile("/dev/full").Answer(Answer::Ok);
    Click([&] { SaveProject(state); });
    EXPECT_EQ(ui.errors, std::vector<std::string>{
                             "Unable to write to /dev/full\nIt cannot be read, so its other "
                             "sections would be lost: it is larger than 16 MiB"});

    // The settings file itself on a full disk.
    std::remove(settingsFile().c_str());
    ::symlink("/dev/full", settingsFile().c_str());
    ui.errors.clear();
    ui.messages.clear();
    test::WriteRampWav(home / "k.wav", 10);
    ui.ChooseFile(home / "out.bin");
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Unable to write to " + settingsFile() +
                                                  "\nNo space left on device"});
    EXPECT_FALSE(Said("Create BIN File - Completed!"));
}

TEST_F(CommandFaults, OddProjectFilesLoadWithoutHarm) {
    std::string big = "[WAV_FILES]\n";
    for (int i = 0; i < 10000; ++i)
        big += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    const std::string longPath = "/" + std::string(5000, 'p') + ".wav";
    big += "BD1=" + longPath + "\n";
    big += "Chna=/last/line/without/newline.wav";
    test::WriteText(home / "big.ini", big);
    // Bytes of every value but 0, with a slot key in the middle of them.
    std::vector<std::uint8_t> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<std::uint8_t>(i * 97 + 13);
        if (garbage[i] == 0) garbage[i] = 1;
    }
    const std::string slotLine = "\n[WAV_FILES]\nSD1=";
    std::copy(slotLine.begin(), slotLine.end(), garbage.begin() + 2000);
    test::WriteBytes(home / "garbage.ini", garbage);

    ui.ChooseFile(home / "big.ini");
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[23], "/last/line/without/newline.wav");
    EXPECT_EQ(ui.slotTexts[0], longPath);  // whole, never cut

    ui.ChooseFile(home / "garbage.ini");
    Click([&] { OpenProject(state); });
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ui.slotTexts[FindSlot("SD1")].empty());
}

// A NUL byte would drop the rest of the file unseen: the project is unreadable, and the slots
// stay as they were.
TEST_F(CommandFaults, ProjectHoldingANulByteIsUnreadable) {
    std::string text = "[WAV_FILES]\nBD1=/sounds/kick.wav\n";
    text += '\0';
    text += "SD1=/sounds/snare.wav\n";
    test::WriteText(home / "nul.ini", text);
    ui.slotTexts[0] = "kept";
    ui.ChooseFile(home / "nul.ini");
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.messages,
              (std::vector<Message>{{"Unable to read project file:\n" + home / "nul.ini", "Error",
                                     Buttons::Ok, Icon::None}}));
    EXPECT_EQ(ui.slotTexts[0], "kept");
    EXPECT_TRUE(ui.slotTexts[1].empty());
}

TEST_F(CommandFaults, HugeSparseSoundFillsItsGauge) {
    test::WavFixture fixture;
    fixture.samples.assign(100, 5);
    test::WriteWav(home / "huge.wav", fixture);
    ASSERT_EQ(::truncate((home / "huge.wav").c_str(), 5LL << 30), 0);
    ui.ChooseFile(home / "huge.wav");
    Click([&] { BrowseSlot(state, 0); });
    EXPECT_EQ(ui.gauges[0], 100);
    EXPECT_EQ(ui.slotTexts[0], home / "huge.wav");
}

TEST_F(CommandFaults, SoundVanishedAfterTheDialogOrAFolderChosen) {
    ::mkdir((home / "folder.wav").c_str(), 0755);
    ::symlink((home / "nowhere.wav").c_str(), (home / "dangling.wav").c_str());
    for (const char* name : {"vanished.wav", "folder.wav", "dangling.wav"}) {
        ui.messages.clear();
        ui.ChooseFile(home / name);
        Click([&] { BrowseSlot(state, 0); });
        EXPECT_EQ(
            ui.messages,
            (std::vector<Message>{{"Unable to open WAV file!", "Error", Buttons::Ok, Icon::None}}))
            << name;
    }
    EXPECT_EQ(ui.slotTexts[0], "");
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

// A folder where the output would go is no file to ask about overwriting: the command says
// at once that it failed, with its own failure text, and the folder stays.
TEST_F(CommandFaults, AFolderAtTheTargetIsAFailureNotAnOverwriteQuestion) {
    test::MakeFolder(home / "out.bin");
    test::MakeFolder(home / "kit.ini");
    test::MakeFolder(home / "raw.wav");
    test::WriteBytes(home / "raw.bin", std::vector<std::uint8_t>(100, 0x7F));
    test::WriteBytes(home / "bank.bin", test::PatternImage(1));
    const struct {
        const char* name;
        std::function<void()> script;
        std::function<void(AppState&)> command;
        std::string failure;  // the message the command ends with; empty: the error report
    } cases[] = {
        {"create bin", [&] { ui.ChooseFile(home / "out.bin"); }, CreateBinFile,
         "Operation failed. Could not open or create file."},
        {"27C160",
         [&] {
             for (int b = 1; b <= 4; ++b)
                 ui.banks[static_cast<std::size_t>(b - 1)] = home / "bank.bin";
             ui.ChooseFile(home / "out.bin");
         },
         CreateVastbank, "Error: Create Vastbank BIN File - Failed!"},
        {"save project", [&] { ui.ChooseFile(home / "kit.ini"); }, SaveProject, ""},
        {"u-law import", [&] { ui.ChooseFile(home / "raw.bin").EnterRate(24000); },
         [](AppState& s) { BrowseSlot(s, 0); }, "Could not convert the u-law file to WAV!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.errors.clear();
        c.script();
        Click([&] { c.command(state); });
        for (const Message& m : ui.messages) {
            EXPECT_EQ(m.text.find("Overwrite?"), std::string::npos) << m.text;
        }
        if (c.failure.empty()) {
            ASSERT_EQ(ui.errors.size(), 1u);
            EXPECT_NE(ui.errors[0].find("Unable to write to"), std::string::npos);
        } else {
            EXPECT_TRUE(Said(c.failure));
        }
    }
    for (const char* folder : {"out.bin", "kit.ini", "raw.wav"}) {
        EXPECT_TRUE(std::filesystem::is_directory(test::FsPath(home / folder))) << folder;
    }
}

}  // namespace
}  // namespace brevik

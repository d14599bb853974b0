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

using test::Expect;
using test::Message;

// Fixture for the single-command tests below, which do not take a case table.
class CommandFaults : public test::CommandTest {};

// One way a desktop command's output can fail: the files it starts from, the command, and the
// whole conversation that must follow, with the user's answers. Nothing says "Completed!", and
// the files named in `unchanged` keep their bytes.
struct OutputFault {
    // This string also becomes the gtest parameter name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // Takes the home folder at run time because each test gets its own temporary folder. Paths can
    // only be built then. Setup may also fill slot or bank texts through the ScriptedUi.
    std::function<void(test::ScriptedUi& ui, const test::TempDir& home)> setup;
    std::function<void(AppState&)> command;
    // Built from home for the same reason. The runner installs it before the click and then checks
    // that every exchange was used.
    std::function<std::vector<test::Exchange>(const test::TempDir& home)> conversation;
    // Each file is read before the command runs and must read back the same, byte for byte, after
    // it.
    std::vector<std::string> unchanged;  // names in the home folder
};

// Lets gtest print a failing case by its name rather than as a dump of the struct's bytes.
// Argument-dependent lookup finds it in this namespace.
void PrintTo(const OutputFault& c, std::ostream* os) {
    *os << c.name;
}

// Each Message holds the text, caption, buttons and icon of one expected dialog. The two overwrite
// questions differ only in the file kind.
const Message kOverwriteBin{"BIN file with this name already exists. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
const Message kOverwriteWav{"WAV file with this name already exists. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
// Asked before a Bin to WAV conversion starts. The cases answer OK so that the failing write is
// reached.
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
    // Example: OwnInput("Brevik", <home>/b.bin, <home>/b.bin) gives "Operation failed. Could not
    // write <home>/b.bin: it is the same file as the input <home>/b.bin, which would be lost".
    return {"Operation failed. Could not write " + target + ": it is the same file as the input " +
                input + ", which would be lost",
            caption, Buttons::Ok, Icon::None};
}
const Message kUlawFailed{"Could not convert the u-law file to WAV!", "Error", Buttons::Ok,
                          Icon::None};

class CommandOutputFault : public test::CommandTest,
                           public ::testing::WithParamInterface<OutputFault> {};

// A function-local static, built on first use and returned by reference, so ValuesIn reads one
// list that lives for the whole run.
const std::vector<OutputFault>& OutputFaults() {
    static const std::vector<OutputFault> cases = {
        // The image's WAV name leads to a full device.
        {"WavOfAnImageToAFullDisk",
         [](test::ScriptedUi&, const test::TempDir& home) {
             // /dev/full accepts an open but fails every write with "no space left". Linking
             // kit.wav to it lets the WAV be opened and then fail on writing.
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             ::symlink("/dev/full", (home / "kit.wav").c_str());
         },
         [](AppState& state) { CreateWavFile(state); },
         [](const test::TempDir& home) {
             // The expected conversation is the open, OK to proceed, then the failure. No
             // overwrite question comes, even though kit.wav exists as a link.
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::OpenBIN, home / "kit.bin"},
                 Expect::Message{kProceedToWav, Answer::Ok}, Expect::Message{kToWavFailed}};
         },
         {"kit.bin"}},
        // The image's WAV name is a link to the image itself: writing it would destroy the image.
        {"WavOfAnImageOverTheImage",
         [](test::ScriptedUi&, const test::TempDir& home) {
             // The link is relative, so it resolves inside home to the image itself. The expected
             // refusal comes straight after the file dialog, before any proceed question.
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             ::symlink("kit.bin", (home / "kit.wav").c_str());
         },
         [](AppState& state) { CreateWavFile(state); },
         [](const test::TempDir& home) {
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::OpenBIN, home / "kit.bin"},
                 Expect::Message{
                     OwnInput("Brevik Bin to WAV", home / "kit.wav", home / "kit.bin")}};
         },
         {"kit.bin"}},
        {"VastbankToAFullDisk",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             // All four banks name the same valid image, so the only fault left is the output on
             // the full device.
             for (int b = 1; b <= 4; ++b) ui.SetBankText(b, home / "kit.bin");
         },
         [](AppState& state) { CreateVastbank(state); },
         [](const test::TempDir&) {
             // The target is an absolute device path, so home goes unused. Because /dev/full
             // exists, the overwrite question comes first and is answered OK.
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::Save27C160BinFile, "/dev/full"},
                 Expect::Message{kOverwriteBin, Answer::Ok}, Expect::Message{kVastbankFailed}};
         },
         {"kit.bin"}},
        {"VastbankOverOneOfItsBanks",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteBytes(home / "a.bin", test::PatternImage(1));
             test::WriteBytes(home / "b.bin", test::PatternImage(2));
             // Bank 2 is b.bin and the other banks are a.bin. Saving over b.bin is refused, naming
             // it as both target and input, with no overwrite question before it.
             for (int b = 1; b <= 4; ++b) ui.SetBankText(b, home / (b == 2 ? "b.bin" : "a.bin"));
         },
         [](AppState& state) { CreateVastbank(state); },
         [](const test::TempDir& home) {
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::Save27C160BinFile, home / "b.bin"},
                 Expect::Message{OwnInput("Brevik", home / "b.bin", home / "b.bin")}};
         },
         {"a.bin", "b.bin"}},
        {"ImageOverOneOfItsSlotSounds",
         [](test::ScriptedUi& ui, const test::TempDir& home) {
             test::WriteRampWav(home / "k.wav", 100);
             // Slot 5 holds k.wav, and the image is then saved over that same file.
             ui.slotTexts[5] = home / "k.wav";
         },
         [](AppState& state) { CreateBinFile(state); },
         [](const test::TempDir& home) {
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::SaveBINFile, home / "k.wav"},
                 Expect::Message{
                     OwnInput("Brevik Create Bin File", home / "k.wav", home / "k.wav")}};
         },
         {"k.wav"}},
        // A u-law import whose WAV name leads to the device, or back to the raw file itself.
        {"UlawImportToAFullDisk",
         [](test::ScriptedUi&, const test::TempDir& home) {
             // Three raw bytes under an .obj name. The conversation shows a sample-rate question
             // and then a WAV written beside the file, whose name is linked to /dev/full.
             test::WriteBytes(home / "snare.obj", {1, 2, 3});
             ::symlink("/dev/full", (home / "snare.wav").c_str());
         },
         [](AppState& state) { BrowseSlot(state, 0); },
         [](const test::TempDir& home) {
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::OpenInstr, home / "snare.obj"},
                 Expect::SampleRate{31250}, Expect::Message{kOverwriteWav, Answer::Ok},
                 Expect::Message{kUlawFailed}};
         },
         {"snare.obj"}},
        {"UlawImportOverTheRawFile",
         [](test::ScriptedUi&, const test::TempDir& home) {
             // Here the refusal follows the file dialog directly, before any sample rate is asked.
             test::WriteBytes(home / "snare.obj", {1, 2, 3});
             ::symlink("snare.obj", (home / "snare.wav").c_str());
         },
         [](AppState& state) { BrowseSlot(state, 0); },
         [](const test::TempDir& home) {
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::OpenInstr, home / "snare.obj"},
                 Expect::Message{OwnInput("Error", home / "snare.wav", home / "snare.obj")}};
         },
         {"snare.obj"}},
        // A slot sound of the image's extraction is a link back to the image.
        {"ExtractionOverTheImage",
         [](test::ScriptedUi&, const test::TempDir& home) {
             // The extraction writes slot sounds into the chosen edit folder. BD1.wav there points
             // back through .. to the image being read.
             test::WriteBytes(home / "kit.bin", test::PatternImage(1));
             ::mkdir((home / "edit").c_str(), 0755);
             ::symlink("../kit.bin", (home / "edit/BD1.wav").c_str());
         },
         [](AppState& state) { OpenImageForEditing(state); },
         [](const test::TempDir& home) {
             // The folder question proposes a folder under home's Documents named after the image
             // stem. The answer is home/edit.
             return std::vector<test::Exchange>{
                 Expect::FileDialog{FileDialog::OpenImageForEditing, home / "kit.bin"},
                 Expect::Text{"Folder for the slot sounds and the project file:",
                              home / "Documents/Talvero/Brevik/Projects/kit", home / "edit"},
                 Expect::Message{
                     OwnInput("Brevik Open EPROM Image", home / "edit/BD1.wav", home / "kit.bin")}};
         },
         {"kit.bin"}},
    };
    return cases;
}

// Per case: run setup, snapshot the protected files, install the conversation, run the command as
// a click, then check that the script was used up and nothing was harmed.
TEST_P(CommandOutputFault, FailsAndLeavesItsInputs) {
    const OutputFault& c = GetParam();
    c.setup(ui, home);
    std::vector<std::vector<std::uint8_t>> before;
    // The snapshot is taken after setup, so the files and links that setup made form the baseline.
    for (const auto& name : c.unchanged) before.push_back(test::ReadBytes(home / name));
    ui.Script(c.conversation(home));
    Click([&] { c.command(state); });
    // Fails if the command stopped before an expected exchange, such as the final failure message.
    ui.ExpectScriptUsedUp();
    for (std::size_t i = 0; i < c.unchanged.size(); ++i) {
        EXPECT_EQ(test::ReadBytes(home / c.unchanged[i]), before[i]) << c.unchanged[i];
    }
    // No image counts as created, and slot 0 stays empty, which also covers the u-law cases that
    // browse slot 0.
    EXPECT_FALSE(state.imageCreated);
    EXPECT_EQ(ui.slotTexts[0], "");
    // rfind starting at position 0 can only match at the beginning. So this fails for any leftover
    // entry whose name starts with ".brevik-".
    for (const auto& entry : home.Entries())
        EXPECT_EQ(entry.rfind(".brevik-", 0), std::string::npos) << entry;
}

// Names each instance after its case, giving test names such as
// Faults/CommandOutputFault.FailsAndLeavesItsInputs/VastbankToAFullDisk.
INSTANTIATE_TEST_SUITE_P(Faults, CommandOutputFault, ::testing::ValuesIn(OutputFaults()),
                         [](const ::testing::TestParamInfo<OutputFault>& param) {
                             return std::string(param.param.name);
                         });

// Reading /dev/full yields an endless run of zero bytes. As the expected error says, the file
// cannot be read past 16 MiB to keep its other sections, so the save ends with an error.
TEST_F(CommandFaults, SettingsOrProjectOnAFullDiskEndTheCommand) {
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, "/dev/full"},
               Expect::Message{"File already exists. Overwrite?", "Confirm Overwrite",
                               Buttons::OkCancel, Icon::Warning, Answer::Ok},
               Expect::Error{"Unable to write to /dev/full\nIt cannot be read, so its other "
                             "sections would be lost: it is larger than 16 MiB"}});
    Click([&] { SaveProject(state); });

    // The settings file itself on a full disk.
    std::remove(settingsFile().c_str());
    ::symlink("/dev/full", settingsFile().c_str());
    test::WriteRampWav(home / "k.wav", 10);
    // No "Completed!" after it.
    ui.Script(
        {Expect::FileDialog{FileDialog::SaveBINFile, home / "out.bin"},
         Expect::Error{"Unable to write to " + settingsFile() + "\nNo space left on device"}});
    Click([&] { CreateBinFile(state); });
}

TEST_F(CommandFaults, OddProjectFilesLoadWithoutHarm) {
    // Ten thousand unknown keys, each line roughly 19 characters, make about 190 KB that the
    // loader must get through.
    std::string big = "[WAV_FILES]\n";
    for (int i = 0; i < 10000; ++i)
        big += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    // A 5005-character path (a slash, 5000 letters, and ".wav"), checked below to arrive whole.
    const std::string longPath = "/" + std::string(5000, 'p') + ".wav";
    big += "BD1=" + longPath + "\n";
    // No trailing newline, so the final line must still be read.
    big += "Chna=/last/line/without/newline.wav";
    test::WriteText(home / "big.ini", big);
    // Bytes of every value but 0, with a slot key in the middle of them.
    std::vector<std::uint8_t> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        // 97 is odd, so (i*97+13) mod 256 runs through all 256 byte values every 256 steps: i = 0
        // gives 13, i = 1 gives 110, i = 3 gives 48. The step that lands on 0 is bumped to 1, so
        // no NUL appears.
        garbage[i] = static_cast<std::uint8_t>(i * 97 + 13);
        if (garbage[i] == 0) garbage[i] = 1;
    }
    const std::string slotLine = "\n[WAV_FILES]\nSD1=";
    // The 17-character line covers offsets 2000 to 2016. Byte 2017 is (2017*97+13) mod 256 = 78,
    // which is not a newline, so SD1 gets a nonempty value.
    std::copy(slotLine.begin(), slotLine.end(), garbage.begin() + 2000);
    test::WriteBytes(home / "garbage.ini", garbage);

    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "big.ini"}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[23], "/last/line/without/newline.wav");
    EXPECT_EQ(ui.slotTexts[0], longPath);  // whole, never cut
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "garbage.ini"}});
    Click([&] { OpenProject(state); });
    // Only non-emptiness is checked, since the value is whatever garbage follows "SD1=".
    EXPECT_FALSE(ui.slotTexts[FindSlot("SD1")].empty());
}

// A NUL byte would drop the rest of the file unseen: the project is unreadable, and the slots
// stay as they were.
TEST_F(CommandFaults, ProjectHoldingANulByteIsUnreadable) {
    std::string text = "[WAV_FILES]\nBD1=/sounds/kick.wav\n";
    // std::string keeps the appended '\0' as an ordinary character, so the NUL sits between the
    // two slot lines of the written file.
    text += '\0';
    text += "SD1=/sounds/snare.wav\n";
    test::WriteText(home / "nul.ini", text);
    ui.slotTexts[0] = "kept";
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "nul.ini"},
               Expect::Message{"Unable to read project file:\n" + home / "nul.ini", "Error"}});
    Click([&] { OpenProject(state); });
    // Even BD1, which comes before the NUL, is not applied. The old text stays, and SD1 stays
    // empty.
    EXPECT_EQ(ui.slotTexts[0], "kept");
    EXPECT_TRUE(ui.slotTexts[1].empty());
}

TEST_F(CommandFaults, HugeSparseSoundFillsItsGauge) {
    test::WavFixture fixture;
    fixture.samples.assign(100, 5);
    test::WriteWav(home / "huge.wav", fixture);
    // 5LL keeps the shift in 64 bits, since 5 << 30 as an int would overflow. The file grows to 5
    // GiB of holes after the 100 written samples, and the header is left as written.
    ASSERT_EQ(::truncate((home / "huge.wav").c_str(), 5LL << 30), 0);
    ui.Script({Expect::FileDialog{FileDialog::OpenInstr, home / "huge.wav"}});
    Click([&] { BrowseSlot(state, 0); });
    // The gauge still reads 100, although the file size passes 4 GiB.
    EXPECT_EQ(ui.gauges[0], 100);
    EXPECT_EQ(ui.slotTexts[0], home / "huge.wav");
}

TEST_F(CommandFaults, SoundVanishedAfterTheDialogOrAFolderChosen) {
    ::mkdir((home / "folder.wav").c_str(), 0755);
    ::symlink((home / "nowhere.wav").c_str(), (home / "dangling.wav").c_str());
    // vanished.wav is never created, folder.wav is a folder, and dangling.wav links to a missing
    // file. All three expect the same message.
    for (const char* name : {"vanished.wav", "folder.wav", "dangling.wav"}) {
        SCOPED_TRACE(name);
        ui.Script({Expect::FileDialog{FileDialog::OpenInstr, home / name},
                   Expect::Message{"Unable to open WAV file!", "Error"}});
        Click([&] { BrowseSlot(state, 0); });
        // Checked inside the loop, so a leftover exchange is reported under the SCOPED_TRACE name
        // of the file that caused it.
        ui.ExpectScriptUsedUp();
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
    // Each folder takes the name a command would write: out.bin for the image and the 27C160
    // build, kit.ini for the project, and raw.wav for the u-law import of raw.bin.
    test::MakeFolder(home / "out.bin");
    test::MakeFolder(home / "kit.ini");
    test::MakeFolder(home / "raw.wav");
    test::WriteBytes(home / "raw.bin", std::vector<std::uint8_t>(100, 0x7F));
    test::WriteBytes(home / "bank.bin", test::PatternImage(1));
    // Banks are numbered 1 to 4 and stored at indices 0 to 3. All four name the same valid image,
    // so the 27C160 build reaches its output.
    for (int b = 1; b <= 4; ++b) ui.banks[static_cast<std::size_t>(b - 1)] = home / "bank.bin";
    // Each ends with its own failure, never an overwrite question.
    const struct {
        const char* name;
        std::function<void(AppState&)> command;
        std::vector<test::Exchange> conversation;
    } cases[] = {
        {"create bin",
         CreateBinFile,
         {Expect::FileDialog{FileDialog::SaveBINFile, home / "out.bin"},
          Expect::Message{"Operation failed. Could not open or create file.",
                          "Brevik Create Bin File"}}},
        {"27C160",
         CreateVastbank,
         {Expect::FileDialog{FileDialog::Save27C160BinFile, home / "out.bin"},
          Expect::Message{kVastbankFailed}}},
        {"save project",
         SaveProject,
         {Expect::FileDialog{FileDialog::SaveProject, home / "kit.ini"},
          Expect::Error{"Unable to write to " + home / "kit.ini" + "\n", true}}},
        {"u-law import",
         [](AppState& s) { BrowseSlot(s, 0); },
         {Expect::FileDialog{FileDialog::OpenInstr, home / "raw.bin"}, Expect::SampleRate{24000},
          Expect::Message{kUlawFailed}}},
    };
    // The cases share one home, so the folders made above face each command in turn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Script(c.conversation);
        Click([&] { c.command(state); });
        ui.ExpectScriptUsedUp();
    }
    // Afterwards each of the three must still be a folder, neither removed nor replaced by a file.
    for (const char* folder : {"out.bin", "kit.ini", "raw.wav"}) {
        EXPECT_TRUE(std::filesystem::is_directory(test::FsPath(home / folder))) << folder;
    }
}

}  // namespace
}  // namespace brevik

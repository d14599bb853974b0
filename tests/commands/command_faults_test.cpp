// The desktop commands against a file system that misbehaves: every failure says so, and
// nothing reports "Completed!" after a write that did not happen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(CommandFaults, OutputsOnAFullDiskNeverComplete) {
    test::WriteBytes(home / "kit.bin", test::PatternImage(1));
    ::symlink("/dev/full", (home / "kit.wav").c_str());  // the image's WAV name leads to the device
    ui.ChooseFile(home / "kit.bin").Answer(Answer::Ok);
    Click([&] { CreateWavFile(state); });
    EXPECT_TRUE(Said("Operation failed. Could not open or create file."));
    EXPECT_FALSE(Said("Create WAV File - Completed!"));

    for (int b = 1; b <= 4; ++b) ui.SetBankText(b, home / "kit.bin");
    ui.ChooseFile("/dev/full").Answer(Answer::Ok);
    Click([&] { CreateVastbank(state); });
    EXPECT_TRUE(Said("Error: Create Vastbank BIN File - Failed!"));
    EXPECT_FALSE(state.imageCreated);

    ui.ChooseFile("/dev/full").Answer(Answer::Ok);
    Click([&] { SaveProject(state); });
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Unable to write to /dev/full"});

    // A u-law import whose WAV name leads to the device.
    test::WriteBytes(home / "snare.obj", {1, 2, 3});
    ::symlink("/dev/full", (home / "snare.wav").c_str());
    ui.ChooseFile(home / "snare.obj").EnterRate(31250).Answer(Answer::Ok);
    Click([&] { BrowseSlot(state, 0); });
    EXPECT_TRUE(Said("Could not convert the u-law file to WAV!"));
    EXPECT_EQ(ui.slotTexts[0], "");

    // The settings file itself on a full disk.
    std::remove(settingsFile().c_str());
    ::symlink("/dev/full", settingsFile().c_str());
    ui.errors.clear();
    ui.messages.clear();
    test::WriteRampWav(home / "k.wav", 10);
    ui.ChooseFile(home / "out.bin");
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Unable to write to " + settingsFile()});
    EXPECT_FALSE(Said("Create BIN File - Completed!"));
}

TEST_F(CommandFaults, OddProjectFilesLoadWithoutHarm) {
    std::string big = "[WAV_FILES]\n";
    for (int i = 0; i < 10000; ++i) big += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    big += "Chna=/last/line/without/newline.wav";
    test::WriteText(home / "big.ini", big);
    std::vector<std::uint8_t> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 97 + 13);
    garbage[100] = 0;
    test::WriteBytes(home / "garbage.ini", garbage);

    ui.ChooseFile(home / "big.ini");
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[23], "/last/line/without/newline.wav");
    EXPECT_EQ(ui.slotTexts[0], "");

    ui.ChooseFile(home / "garbage.ini");
    Click([&] { OpenProject(state); });
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(ui.messages.empty());
    for (const auto& t : ui.slotTexts) EXPECT_LE(t.size(), 2047u);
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
        EXPECT_EQ(ui.messages, (std::vector<Message>{{"Unable to open WAV file!", "Error", Buttons::Ok, Icon::None}}))
            << name;
    }
    EXPECT_EQ(ui.slotTexts[0], "");
}

}  // namespace
}  // namespace brevik

#include "commands/encoding_commands.h"

#include <gtest/gtest.h>

#include "commands/image_commands.h"
#include "commands/project_commands.h"
#include "commands/slot_overview_commands.h"
#include "core/audio/sample_code.h"
#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;

class EncodingCommands : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        test::MakeFolder(home / "out");
        // -16 throughout: silence from the machine's own encoder, one step of 16 bits from
        // the nearest-level one.
        test::WavFixture quiet;
        quiet.samples.assign(400, -16);
        test::WriteWav(home / "quiet.wav", quiet);
        test::WriteRampWav(home / "kick.wav", 3000);
        ui.slotTexts[FindSlot("BD1")] = home / "kick.wav";
        ui.slotTexts[FindSlot("SD1")] = home / "quiet.wav";
    }

    std::vector<std::uint8_t> Expected(SampleEncoding encoding) {
        SlotTexts texts;
        for (int i = 0; i < SlotCount; ++i) texts[static_cast<std::size_t>(i)] = ui.slotTexts[i];
        ImageBuildOptions options;
        options.encode.encoding = encoding;
        return BuildImageFromFiles(texts, state.programFolder, nullptr, options);
    }
};

TEST_F(EncodingCommands, TheChoiceBuildsTheImageAndIsHeardInTheOverview) {
    // Cancelled: nothing changes.
    ui.CancelChoice();
    Click([&] { ChooseEncoding(state); });
    EXPECT_EQ(state.encoding, SampleEncoding::Original);
    EXPECT_TRUE(ui.statusTexts.empty());

    ui.Choose(1);
    Click([&] { ChooseEncoding(state); });
    ASSERT_EQ(ui.choicesAsked.size(), 2u);
    EXPECT_EQ(ui.choicesAsked[1].second.size(), 2u);
    EXPECT_EQ(ui.choicesSelected, (std::vector<int>{0, 0}));  // the current one offered first
    EXPECT_EQ(state.encoding, SampleEncoding::Nearest);
    EXPECT_EQ(ui.StatusText(), "Encoding: nearest level");

    ui.ChooseFile(home / "out/kit.bin");
    Click([&] { CreateBinFile(state); });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Create BIN File - Completed!");
    EXPECT_EQ(ReadBytes(home / "out/kit.bin"), Expected(SampleEncoding::Nearest));
    EXPECT_NE(Expected(SampleEncoding::Nearest), Expected(SampleEncoding::Original));

    // The overview hears the quiet snare as the chosen encoder writes it.
    EXPECT_FALSE(IsSilentPeak(OverviewReports(state)[FindSlot("SD1")].peakDbfs));
    ui.Choose(0);
    Click([&] { ChooseEncoding(state); });
    EXPECT_EQ(ui.choicesSelected.back(), 1);
    EXPECT_TRUE(IsSilentPeak(OverviewReports(state)[FindSlot("SD1")].peakDbfs));
}

TEST_F(EncodingCommands, KeptWithTheProjectAndNewProjectStartsFromTheDefault) {
    state.encoding = SampleEncoding::Nearest;
    ui.ChooseFile(home / "out/kit.ini");
    Click([&] { SaveProject(state); });
    EXPECT_EQ(*LoadProjectEncoding(home / "out/kit.ini"), SampleEncoding::Nearest);

    Click([&] { NewProject(state); });
    EXPECT_EQ(state.encoding, SampleEncoding::Original);

    Click([&] { OpenProjectFile(state, home / "out/kit.ini"); });
    EXPECT_EQ(state.encoding, SampleEncoding::Nearest);

    // An encoding this Brevik does not know opens as the machine's own.
    test::WriteText(home / "out/other.ini", "[WAV_FILES]\nBD1=x.wav\n[BUILD]\nEncoding=shaped\n");
    Click([&] { OpenProjectFile(state, home / "out/other.ini"); });
    EXPECT_EQ(state.encoding, SampleEncoding::Original);
}

}  // namespace
}  // namespace brevik

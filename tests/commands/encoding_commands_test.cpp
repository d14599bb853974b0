/*
 * Tests the sample encoding choice. ChooseEncoding offers the machine's own encoder or the
 * nearest-level one and stores the pick in state.encoding. CreateBinFile then builds with it, and
 * the slot overview judges a sound as that encoding writes it. The choice is saved with the
 * project, a new project returns to Original, and a project naming an unknown encoding opens as
 * Original.
 */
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

using test::Expect;
using test::ReadBytes;

// The encoding question, offering `current` first; `answer` is the user's pick.
Expect::Choice EncodingQuestion(int current, std::optional<int> answer) {
    return {"How the samples become the EPROM's codes (saved with the project):",
            {"Original: the machine's own encoder, as every image before",
             "Nearest level: each sample as the level nearest to it (less noise)"},
            current,
            answer};
}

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
        // BD1 gets a ramp, and SD1 gets the quiet sound whose silence depends on the encoding.
        ui.slotTexts[FindSlot("BD1")] = home / "kick.wav";
        ui.slotTexts[FindSlot("SD1")] = home / "quiet.wav";
    }

    std::vector<std::uint8_t> Expected(SampleEncoding encoding) {
        SlotTexts texts;
        // Builds a reference image directly with BuildImageFromFiles from the same slot texts, for
        // comparison with what the command writes.
        for (int i = 0; i < SlotCount; ++i) texts[static_cast<std::size_t>(i)] = ui.slotTexts[i];
        ImageBuildOptions options;
        options.encode.encoding = encoding;
        return BuildImageFromFiles(texts, state.programFolder, nullptr, options);
    }
};

TEST_F(EncodingCommands, TheChoiceBuildsTheImageAndIsHeardInTheOverview) {
    // Cancelled: nothing changes.
    ui.Script({EncodingQuestion(0, std::nullopt)});
    Click([&] { ChooseEncoding(state); });
    EXPECT_EQ(state.encoding, SampleEncoding::Original);
    EXPECT_TRUE(ui.statusTexts.empty());

    // The current one is offered first.
    ui.Script({EncodingQuestion(0, 1), Expect::Status{"Encoding: nearest level"}});
    Click([&] { ChooseEncoding(state); });
    EXPECT_EQ(state.encoding, SampleEncoding::Nearest);

    ui.Script({Expect::FileDialog{FileDialog::SaveBINFile, home / "out/kit.bin"},
               Expect::Status{"Output Dir: " + home / "out"},
               Expect::Message{"Create BIN File - Completed!", "Brevik"}});
    Click([&] { CreateBinFile(state); });
    EXPECT_EQ(ReadBytes(home / "out/kit.bin"), Expected(SampleEncoding::Nearest));
    // Without this, the equality above would also pass if the encoding were ignored.
    EXPECT_NE(Expected(SampleEncoding::Nearest), Expected(SampleEncoding::Original));

    // The overview hears the quiet snare as the chosen encoder writes it.
    EXPECT_FALSE(IsSilentPeak(OverviewReports(state)[FindSlot("SD1")].peakDbfs));
    // The current encoding is now nearest level, so 1 is offered first.
    ui.Script({EncodingQuestion(1, 0), Expect::Status{"Encoding: original"}});
    Click([&] { ChooseEncoding(state); });
    EXPECT_TRUE(IsSilentPeak(OverviewReports(state)[FindSlot("SD1")].peakDbfs));
}

TEST_F(EncodingCommands, KeptWithTheProjectAndNewProjectStartsFromTheDefault) {
    state.encoding = SampleEncoding::Nearest;
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "out/kit.ini"}});
    Click([&] { SaveProject(state); });
    // Read straight from the saved file, independent of state.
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

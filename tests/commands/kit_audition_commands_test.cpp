#include "commands/kit_audition_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "commands/project_commands.h"
#include "commands/startup_commands.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/midi_pattern.h"
#include "core/io/atomic_file.h"
#include "core/io/path_text.h"
#include "core/project/app_paths.h"
#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"
#include "support/midi_bytes.h"

#ifdef BREVIK_HAS_CLI
#include "cli/cli_run.h"
#endif

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadBytes;
using test::ReadText;
using test::WriteText;

const int kBD1 = FindSlot("BD1");
const int kSD1 = FindSlot("SD1");
const int kHHCL = FindSlot("HHCL");

std::string Row(const KitGrid& grid, int slot) {
    return StepsText(grid.hits[static_cast<std::size_t>(slot)]);
}

// n samples of a decaying tone, different for each seed, loud enough to clamp when stacked.
std::vector<std::int16_t> Hit(std::size_t n, int seed) {
    std::vector<std::int16_t> s(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto decay = static_cast<int>(n - k);
        const int wave = static_cast<int>((k * static_cast<std::size_t>(7 + seed)) % 64) - 32;
        s[k] = static_cast<std::int16_t>(wave * 900 * decay / static_cast<int>(n));
    }
    return s;
}

class KitAudition : public test::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        test::MakeFolder(home / "prog");
        test::MakeFolder(home / "sounds");
        test::MakeFolder(home / "out");
        test::MakeFolder(home / "preview");
        state.previewFolder = home / "preview";
    }
    // A slot sound of its own in the slot named.
    std::string Fill(int slot, std::size_t samples, int seed) {
        test::WavFixture fixture;
        fixture.samples = Hit(samples, seed);
        const std::string path =
            home / ("sounds/" + std::string(SlotTable[slot].Key) + std::to_string(seed) + ".wav");
        test::WriteWav(path, fixture);
        ui.slotTexts[slot] = path;
        return path;
    }
    // What WriteKitRender makes of the slots as they stand, as bytes.
    std::vector<std::uint8_t> Rendered(const KitPattern& pattern, int tempo, int bars) {
        const std::string path = home / "out/reference.wav";
        const Result<KitRenderSummary> written =
            WriteKitRender(path, ui.slotTexts, state.programFolder, pattern, tempo, bars, nullptr);
        EXPECT_TRUE(written) << written.error();
        return ReadBytes(path);
    }
    std::string Played(std::size_t i) const { return i < ui.played.size() ? ui.played[i] : ""; }
    // The loop the window plays, written anew each time.
    std::string Loop() const { return home / "preview/brevik-kit-loop.wav"; }
};

const Message kOverwrite{"File already exists. Overwrite?", "Confirm Overwrite", Buttons::OkCancel,
                         Icon::Warning};

// What a project's pattern the grid cannot take says.
Expect::Message PatternStays(const std::string& said) {
    return {said + "\nThe Kit Audition pattern stays as it was.", "Kit Audition"};
}

TEST_F(KitAudition, OpensOnAPlainRockBeat) {
    const KitGrid& kit = state.kit;
    EXPECT_EQ(kit.length, 16);
    EXPECT_EQ(kit.tempo, 120);
    EXPECT_EQ(kit.bars, 2);
    EXPECT_EQ(KitPatternText(PatternOfGrid(kit)),
              "tempo 120\n"
              "BD1 x.......x.x.....\n"
              "SD1 ....x.......x...\n"
              "HHCL x.x.x.x.x.x.x.x.\n");
    for (int slot = 0; slot < SlotCount; ++slot) EXPECT_EQ(Row(kit, slot).size(), 16u);
}

TEST_F(KitAudition, StepsTempoBarsAndLengthChangeTheGrid) {
    ui.Script({});  // nothing asked, nothing said
    Click([&] { ToggleKitStep(state, kBD1, 1); });
    EXPECT_EQ(Row(state.kit, kBD1), "xx......x.x.....");
    Click([&] { ToggleKitStep(state, kBD1, 0); });
    EXPECT_EQ(Row(state.kit, kBD1), ".x......x.x.....");
    EXPECT_EQ(ui.kitChanges, 2);

    // Outside the grid, out of range, or no change at all: the grid and the window stay.
    Click([&] { ToggleKitStep(state, kBD1, 16); });
    Click([&] { ToggleKitStep(state, SlotCount, 0); });
    Click([&] { ToggleKitStep(state, -1, 0); });
    Click([&] { SetKitTempo(state, 29); });
    Click([&] { SetKitTempo(state, 301); });
    Click([&] { SetKitBars(state, 0); });
    Click([&] { SetKitBars(state, kMostBars + 1); });
    Click([&] { SetKitLength(state, 0); });
    Click([&] { SetKitLength(state, kMostKitSteps + 1); });
    EXPECT_EQ(ui.kitChanges, 2);

    Click([&] { SetKitTempo(state, 96); });
    Click([&] { SetKitBars(state, 5); });
    EXPECT_EQ(state.kit.tempo, 96);
    EXPECT_EQ(state.kit.bars, 5);

    // Longer: the beat repeats into the new steps; shorter: cut.
    Click([&] { SetKitLength(state, 32); });
    EXPECT_EQ(Row(state.kit, kBD1), ".x......x.x......x......x.x.....");
    EXPECT_EQ(Row(state.kit, kSD1), "....x.......x.......x.......x...");
    EXPECT_EQ(Row(state.kit, 1), std::string(32, '.'));
    Click([&] { SetKitLength(state, 8); });
    EXPECT_EQ(Row(state.kit, kHHCL), "x.x.x.x.");
    EXPECT_EQ(ui.kitChanges, 6);
}

// The grid never holds a length and a bar count that Export WAV would refuse (more than 1024
// steps): each choice stops where the other would take it past the limit.
TEST_F(KitAudition, StepsAndBarsStayWithinWhatExportPlays) {
    EXPECT_EQ(KitRenderLimitText(),
              "Export WAV plays at most 1024 steps: 64 bars of 16, 32 bars of 32, 16 bars of 64 "
              "steps.");
    struct Case {
        int length;
        int bars;
        int mostBars;  // what the bar count may reach for that length
    };
    const Case cases[] = {{16, 64, 64}, {32, 32, 32}, {64, 16, 16}, {48, 21, 21}, {1, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        state.kit = RockBeatGrid();
        Click([&] { SetKitLength(state, c.length); });
        ASSERT_EQ(state.kit.length, c.length);
        EXPECT_EQ(MostKitBars(c.length), c.mostBars);
        Click([&] { SetKitBars(state, c.mostBars + 1); });
        EXPECT_EQ(state.kit.bars, kDefaultBars);
        Click([&] { SetKitBars(state, c.mostBars); });
        EXPECT_EQ(state.kit.bars, c.mostBars);
        EXPECT_TRUE(RenderKit(KitSounds{}, PatternOfGrid(state.kit), 120, state.kit.bars));
    }

    // 64 bars of 16 steps: no longer grid is taken, the bars stay.
    state.kit = RockBeatGrid();
    Click([&] { SetKitBars(state, 64); });
    Click([&] { SetKitLength(state, 32); });
    EXPECT_EQ(state.kit.length, 16);
    EXPECT_EQ(state.kit.bars, 64);
    // A pattern opened longer than the bars allow brings the bars down to what it plays.
    ASSERT_TRUE(ShowPatternInGrid(*ParseKitPattern("BD1 " + std::string(64, 'x')), state.kit));
    EXPECT_EQ(state.kit.length, 64);
    EXPECT_EQ(state.kit.bars, 16);
    ASSERT_TRUE(ShowPatternInGrid(*ParseKitPattern("BD1 x..."), state.kit));
    EXPECT_EQ(state.kit.bars, 16);
}

TEST_F(KitAudition, MarksTheStepThatSoundsAtATime) {
    struct Case {
        int tempo;
        int length;
        std::int64_t ms;
        int step;
    };
    // At 120 BPM a sixteenth lasts 125 ms; at 97 BPM step 1 starts at sample 4832 (154.6 ms).
    const Case cases[] = {{120, 16, 0, 0},     {120, 16, 124, 0},   {120, 16, 125, 1},
                          {120, 16, 1999, 15}, {120, 16, 9000, 15}, {97, 16, 154, 0},
                          {97, 16, 155, 1},    {30, 64, -5, 0}};
    for (const Case& c : cases) {
        KitGrid grid;
        grid.tempo = c.tempo;
        grid.length = c.length;
        EXPECT_EQ(KitStepAt(grid, c.ms), c.step) << c.tempo << " BPM, " << c.ms << " ms";
    }
    KitGrid grid;
    EXPECT_EQ(KitLoopMilliseconds(grid), 2000);
    grid.tempo = 97;
    grid.length = 12;
    EXPECT_EQ(KitLoopMilliseconds(grid), 1855);  // 57989 samples
}

TEST_F(KitAudition, SavedPatternOpensAsItWas) {
    Click([&] { SetKitTempo(state, 87); });
    Click([&] { ToggleKitStep(state, FindSlot("Chna"), 15); });
    ui.Script({Expect::FileDialog{FileDialog::SaveKitPattern, home / "beat.txt"}});
    Click([&] { SaveKitPattern(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Save Drum Pattern");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"Pattern Files (*.txt)", {"*.txt"}}}));
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyKitPattern.txt");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, state.paths.ProjectsDir);
    EXPECT_EQ(ReadText(home / "beat.txt"),
              "tempo 87\n"
              "BD1 x.......x.x.....\n"
              "SD1 ....x.......x...\n"
              "HHCL x.x.x.x.x.x.x.x.\n"
              "Chna ...............x\n");
    EXPECT_EQ(ui.StatusText(), "Pattern saved: " + home / "beat.txt");

    const KitGrid saved = state.kit;
    Click([&] { SetKitTempo(state, 140); });
    Click([&] { SetKitLength(state, 32); });
    Click([&] { ToggleKitStep(state, kBD1, 3); });
    const int changes = ui.kitChanges;
    ui.Script({Expect::FileDialog{FileDialog::OpenKitPattern, home / "beat.txt"}});
    Click([&] { OpenKitPattern(state); });
    EXPECT_EQ(ui.fileDialogs[1].title, "Open Drum Pattern");
    EXPECT_EQ(ui.fileDialogs[1].initialDir, home.path());  // where the pattern was saved
    EXPECT_EQ(state.kit.length, 16);
    EXPECT_EQ(state.kit.tempo, 87);
    EXPECT_EQ(state.kit.hits, saved.hits);
    EXPECT_EQ(ui.kitChanges, changes + 1);

    // A pattern of a length of its own keeps it; one without a tempo keeps the window's.
    WriteText(home / "waltz.txt", "bd1 x.....x.....\nhhcl x.x.x.\nSD2 ...x\n");
    ui.Script({Expect::FileDialog{FileDialog::OpenKitPattern, home / "waltz.txt"}});
    Click([&] { OpenKitPattern(state); });
    EXPECT_EQ(state.kit.length, 12);
    EXPECT_EQ(state.kit.tempo, 87);
    EXPECT_EQ(Row(state.kit, kHHCL), "x.x.x.......");
    EXPECT_EQ(Row(state.kit, FindSlot("SD2")), "...x........");
    EXPECT_EQ(Row(state.kit, kSD1), "............");
    EXPECT_EQ(state.patternFile, home / "waltz.txt");
}

TEST_F(KitAudition, AWrongPatternFileIsNamedWithItsLineAndTheGridStays) {
    struct Case {
        const char* text;
        const char* error;  // after the file's name
    };
    const Case cases[] = {
        {"tempo 100\nBD1 x...\nSD1 x.o.\n", ": line 3: a step is x (a hit) or . (a rest), not o"},
        {"# mine\nKICK x...\n", ": line 2: KICK is no slot key"},
        {"tempo 400\n", ": line 1: the tempo is a whole number of BPM from 30 to 300"},
        {"BD1 x...\nbd1 ..x.\n", ": line 2: BD1 has a line already, line 1"},
        {"BD1 x\nSD1 x...............................................................x\n",
         ": the pattern has 65 steps; the Kit Audition grid holds at most 64"},
    };
    const std::string path = home / "bad pattern.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KitGrid before = state.kit;
        WriteText(path, c.text);
        ui.Script({Expect::FileDialog{FileDialog::OpenKitPattern, path},
                   Expect::Message{path + c.error, "Kit Audition"}});
        Click([&] { OpenKitPattern(state); });
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(state.kit.hits, before.hits);
        EXPECT_EQ(state.kit.tempo, before.tempo);
        EXPECT_EQ(state.kit.length, before.length);
    }
    EXPECT_EQ(ui.kitChanges, 0);
    EXPECT_TRUE(state.patternFile.empty());

    // Cancelled: nothing asked, nothing changed.
    ui.Script({Expect::FileDialog{FileDialog::OpenKitPattern, std::nullopt}});
    Click([&] { OpenKitPattern(state); });
}

TEST_F(KitAudition, ExportWritesWhatTheRendererWritesForTheSameInputs) {
    Fill(kBD1, 4000, 1);
    Fill(kSD1, 3000, 2);
    Fill(kHHCL, 900, 3);
    ui.slotTexts[FindSlot("Crs1")] = home / "sounds/gone.wav";  // plays silence
    Click([&] { SetKitTempo(state, 97); });
    Click([&] { SetKitBars(state, 3); });
    Click([&] { ToggleKitStep(state, FindSlot("Crs1"), 0); });
    ui.Script({Expect::FileDialog{FileDialog::SaveKitRender, home / "out/kit.wav"},
               Expect::Message{"The sound file of Crs1 cannot be opened: it plays silence in\n" +
                                   home / "out/kit.wav",
                               "Kit Audition"}});
    Click([&] { ExportKitWav(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Export the Kit Playing the Pattern as WAV");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"WAV Files (*.wav)", {"*.wav"}}}));
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyKit.wav");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, state.paths.OutputDir);
    EXPECT_EQ(ui.busyCount, 1);
    EXPECT_EQ(ui.busyNow, 0);

    const std::vector<std::uint8_t> exported = ReadBytes(home / "out/kit.wav");
    EXPECT_EQ(exported, Rendered(PatternOfGrid(state.kit), 97, 3));
    // Three bars of 16 sixteenths at 97 BPM end where step 48 would start, at sample 231958:
    // every sound has died away by then.
    EXPECT_EQ(exported.size(), 44u + 2 * 231958u);
    EXPECT_EQ(ui.StatusText().rfind("Kit Audition: wrote " + home / "out/kit.wav" + " (", 0), 0u)
        << ui.StatusText();

    // Another folder next time: the one exported to.
    ui.Script({Expect::FileDialog{FileDialog::SaveKitRender, home / "out/kit.wav"},
               Expect::Message{kOverwrite, Answer::Cancel}});
    Click([&] { ExportKitWav(state); });
    EXPECT_EQ(ui.fileDialogs[1].initialDir, home / "out");
    EXPECT_EQ(ReadBytes(home / "out/kit.wav"), exported);

#ifdef BREVIK_HAS_CLI
    // brevik-cli render on the project and pattern the window saves writes the same bytes.
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "out/kit.ini"},
               Expect::FileDialog{FileDialog::SaveKitPattern, home / "out/beat.txt"}});
    Click([&] { SaveProject(state); });
    Click([&] { SaveKitPattern(state); });
    std::ostringstream out, err;
    const int status = RunCli({"render", home / "out/kit.ini", "--pattern", home / "out/beat.txt",
                               "-o", home / "out/cli.wav", "--tempo", "97", "--bars", "3"},
                              out, err, state.programFolder);
    EXPECT_EQ(status, 1) << err.str();  // Crs1's file is missing, as above
    EXPECT_EQ(ReadBytes(home / "out/cli.wav"), exported);
#endif
}

TEST_F(KitAudition, ExportTellsHowManyHitsWereDropped) {
    // Hits beyond eight on one step are dropped and the status says how many: eleven on the
    // first step (BD1 and HHCL of the rock beat, nine more), three dropped in each of two bars.
    for (int slot = 0; slot < 10; ++slot) Fill(slot, 3000, slot + 10);
    Fill(kHHCL, 900, 3);
    for (int slot = 1; slot < 10; ++slot) Click([&] { ToggleKitStep(state, slot, 0); });
    ui.Script({Expect::FileDialog{FileDialog::SaveKitRender, home / "out/crowded.wav"}});
    Click([&] { ExportKitWav(state); });
    EXPECT_EQ(ReadBytes(home / "out/crowded.wav"), Rendered(PatternOfGrid(state.kit), 120, 2));
    const std::string dropped = ", 6 hits dropped beyond 8 on one step)";
    ASSERT_GE(ui.StatusText().size(), dropped.size());
    EXPECT_EQ(ui.StatusText().substr(ui.StatusText().size() - dropped.size()), dropped)
        << ui.StatusText();
}

TEST_F(KitAudition, ExportNeverReplacesASoundTheProjectOrThePattern) {
    const std::string kick = Fill(kBD1, 500, 1);
    const std::vector<std::uint8_t> kickBytes = ReadBytes(kick);
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "out/kit.ini"},
               Expect::FileDialog{FileDialog::SaveKitPattern, home / "out/beat.txt"}});
    Click([&] { SaveProject(state); });
    Click([&] { SaveKitPattern(state); });
    const std::string project = ReadText(home / "out/kit.ini");
    const std::string pattern = ReadText(home / "out/beat.txt");

    for (const std::string& target : {kick, home / "out/kit.ini", home / "out/beat.txt"}) {
        SCOPED_TRACE(target);
        // The message WriteKitRender gives for the same call, shown as it is and before any
        // question about replacing the file.
        const Result<KitRenderSummary> refused =
            WriteKitRender(target, ui.slotTexts, state.programFolder, PatternOfGrid(state.kit), 120,
                           2, nullptr, {home / "out/kit.ini", home / "out/beat.txt"});
        ASSERT_FALSE(refused);
        ui.Script({Expect::FileDialog{FileDialog::SaveKitRender, target},
                   Expect::Message{refused.error(), "Kit Audition"}});
        Click([&] { ExportKitWav(state); });
        ui.ExpectScriptUsedUp();
    }
    EXPECT_EQ(ReadBytes(kick), kickBytes);
    EXPECT_EQ(ReadText(home / "out/kit.ini"), project);
    EXPECT_EQ(ReadText(home / "out/beat.txt"), pattern);

    // Nor does a pattern go over a slot's sound or the project.
    for (const std::string& target : {kick, home / "out/kit.ini"}) {
        SCOPED_TRACE(target);
        ui.Script(
            {Expect::FileDialog{FileDialog::SaveKitPattern, target},
             Expect::Message{"Could not write " + target + ": it is the same file as the input " +
                                 target + ", which would be lost",
                             "Kit Audition"}});
        Click([&] { SaveKitPattern(state); });
        ui.ExpectScriptUsedUp();
    }
    EXPECT_EQ(ReadBytes(kick), kickBytes);
    EXPECT_EQ(ReadText(home / "out/kit.ini"), project);
}

TEST_F(KitAudition, EachLoopPlaysTheSlotsAsTheyStandThen) {
    Fill(kBD1, 3000, 1);
    Fill(kSD1, 2000, 2);
    KitPattern loop = PatternOfGrid(state.kit);
    int ms = 0;
    ui.Script({Expect::Play{Loop()}});
    Click([&] { ms = StartKitAudition(state); });
    EXPECT_EQ(ms, 2000);  // 16 sixteenths at 120 BPM
    ASSERT_EQ(ui.played.size(), 1u);
    EXPECT_EQ(FolderPart(Played(0)), home / "preview");
    EXPECT_EQ(ReadBytes(Played(0)), Rendered(loop, 120, 1));

    // The main window's slot changes, and so do the tempo and a step: the next loop has them.
    Fill(kBD1, 5000, 7);
    Click([&] { SetKitTempo(state, 150); });
    Click([&] { ToggleKitStep(state, kSD1, 15); });
    loop = PatternOfGrid(state.kit);
    ui.Script({Expect::Play{Loop()}});
    Click([&] { ms = NextKitLoop(state); });
    EXPECT_EQ(ms, 1600);
    ASSERT_EQ(ui.played.size(), 2u);
    EXPECT_EQ(ReadBytes(Played(1)), Rendered(loop, 150, 1));
    EXPECT_TRUE(ui.statusTexts.empty());

    ui.Script({Expect::Stop{}});
    Click([&] { StopKitAudition(state); });
    EXPECT_EQ(ui.stops, 1);
    Click([&] { ms = NextKitLoop(state); });
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(ui.played.size(), 2u);
}

// A grid without a hit writes no file, not even one of silence: Export says so before the file
// dialog, and Play loops in silence until a hit is clicked in.
TEST_F(KitAudition, AGridWithoutAHitExportsNothingAndLoopsInSilence) {
    Fill(kBD1, 3000, 1);
    for (int slot = 0; slot < SlotCount; ++slot) {
        for (int step = 0; step < state.kit.length; ++step) {
            if (state.kit.hits[static_cast<std::size_t>(slot)][static_cast<std::size_t>(step)]) {
                Click([&] { ToggleKitStep(state, slot, step); });
            }
        }
    }
    // Said before the file dialog, which never comes.
    ui.Script({Expect::Message{
        "The pattern has no hits: click the steps where the kit should play.", "Kit Audition"}});
    Click([&] { ExportKitWav(state); });
    EXPECT_FALSE(test::Exists(home / "out/kit.wav"));

    int ms = 0;
    ui.Script({Expect::Stop{}});  // nothing to hear
    Click([&] { ms = StartKitAudition(state); });
    EXPECT_EQ(ms, 2000);  // a loop of 16 sixteenths at 120 BPM, heard as silence
    EXPECT_TRUE(state.kitPlaying);
    EXPECT_TRUE(ui.played.empty());
    Click([&] { ToggleKitStep(state, kBD1, 4); });
    ui.Script({Expect::Play{Loop()}});
    Click([&] { ms = NextKitLoop(state); });
    EXPECT_EQ(ms, 2000);
    ASSERT_EQ(ui.played.size(), 1u);
    EXPECT_EQ(ReadBytes(Played(0)), Rendered(PatternOfGrid(state.kit), 120, 1));
    // Cleared again while playing: the next loop is silent, and no box stops the loop.
    Click([&] { ToggleKitStep(state, kBD1, 4); });
    ui.Script({Expect::Stop{}});
    Click([&] { ms = NextKitLoop(state); });
    EXPECT_EQ(ms, 2000);
}

TEST_F(KitAudition, LoopsTellOnceWhichSlotsPlaySilence) {
    const std::string kick = Fill(kBD1, 3000, 1);
    ui.slotTexts[kBD1] = home / "sounds/gone.wav";
    ui.slotTexts[kSD1] = home / "sounds/gone too.wav";
    // No box stops the music.
    ui.Script({Expect::Play{Loop()}, Expect::Play{Loop()}, Expect::Play{Loop()},
               Expect::Play{Loop()}, Expect::Play{Loop()}});
    Click([&] { StartKitAudition(state); });
    Click([&] { NextKitLoop(state); });
    ui.slotTexts[kSD1].clear();
    Click([&] { NextKitLoop(state); });
    ui.slotTexts[kBD1] = kick;
    Click([&] { NextKitLoop(state); });
    Click([&] { NextKitLoop(state); });
    EXPECT_EQ(ui.statusTexts,
              (std::vector<std::string>{
                  "Kit Audition: BD1, SD1 play silence, the sound file cannot be opened",
                  "Kit Audition: BD1 plays silence, the sound file cannot be opened",
                  "Kit Audition: every slot sound is found again"}));
    EXPECT_EQ(ui.played.size(), 5u);
}

TEST_F(KitAudition, APreviewThatCannotBeWrittenEndsTheLoopWithItsReason) {
    Fill(kBD1, 2000, 1);
    state.previewFolder = home / "no such folder";
    int ms = -1;
    // The reason ends in the system's own words.
    ui.Script({Expect::Message::StartingWith(
        "Could not write " + home / "no such folder/brevik-kit-loop.wav" +
            ": no temporary file can be created in the folder " + home / "no such folder" + ": ",
        "Kit Audition")});
    Click([&] { ms = StartKitAudition(state); });
    EXPECT_EQ(ms, 0);
    EXPECT_FALSE(state.kitPlaying);
}

TEST_F(KitAudition, TheProjectKeepsThePattern) {
    Click([&] { SetKitLength(state, 32); });
    Click([&] { ToggleKitStep(state, FindSlot("Chna"), 31); });
    Click([&] { SetKitTempo(state, 101); });
    const KitGrid saved = state.kit;
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "kit.ini"}});
    Click([&] { SaveProject(state); });
    const std::string text = ReadText(home / "kit.ini");
    EXPECT_NE(text.find("[PATTERN]\nBD1=x.......x.x.....x.......x.x.....\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nChna=...............................x\nTempo=101\n"), std::string::npos)
        << text;

    state.kit = RockBeatGrid();
    const int changes = ui.kitChanges;
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "kit.ini"}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(state.kit.length, 32);
    EXPECT_EQ(state.kit.tempo, 101);
    EXPECT_EQ(state.kit.hits, saved.hits);
    EXPECT_EQ(ui.kitChanges, changes + 1);

    // An older project has no pattern: the grid plays on as it is, and nothing is said.
    WriteText(home / "old.ini", "[WAV_FILES]\nBD1=" + home / "kick.wav" + "\n");
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "old.ini"}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[kBD1], home / "kick.wav");
    EXPECT_EQ(state.kit.hits, saved.hits);
    EXPECT_EQ(ui.kitChanges, changes + 1);

    // A pattern the grid cannot take: the slots load, the grid stays, and the user is told.
    WriteText(home / "bad.ini",
              "[WAV_FILES]\nBD1=" + home / "snare.wav" + "\n[PATTERN]\nBD1=x..x\nTempo=9\n");
    ui.Script(
        {Expect::FileDialog{FileDialog::OpenProject, home / "bad.ini"},
         PatternStays(home / "bad.ini" +
                      ": [PATTERN] Tempo: the tempo is a whole number of BPM from 30 to 300")});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[kBD1], home / "snare.wav");
    EXPECT_EQ(state.kit.hits, saved.hits);
    EXPECT_EQ(state.kit.tempo, 101);
}

// A PATTERN section that holds no slot key is no pattern of this program: it is said as a wrong
// pattern is, the grid stays, and saving over that project keeps the section the grid never
// held, until the grid is changed.
TEST_F(KitAudition, APatternTheGridNeverHeldIsKeptWhenTheProjectIsSavedOver) {
    Click([&] { SetKitTempo(state, 101); });
    const KitGrid before = state.kit;
    struct Case {
        const char* name;
        std::string section;  // after [PATTERN]
        std::string said;
        std::string kept;  // the section as a save keeps it
    };
    const Case cases[] = {
        {"garbage", "\x01\xFEgarbage\x1b[2J\n\xFF=\x80\nnot a key\n",
         ": [PATTERN] holds no slot key, so it is no pattern", "[PATTERN]\n\xFF=\x80\n"},
        {"a tempo alone", "Tempo=140\n", ": [PATTERN] holds no slot key, so it is no pattern",
         "[PATTERN]\nTempo=140\n"},
        {"a wrong value", "BD1=x..x\nTempo=9\n",
         ": [PATTERN] Tempo: the tempo is a whole number of BPM from 30 to 300",
         "[PATTERN]\nBD1=x..x\nTempo=9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home / "odd.ini";
        const std::string own = "[PATTERN]\n" + c.section + "[Other]\nkept=1\n";
        WriteText(path, "[WAV_FILES]\nBD1=" + home / "kick.wav" + "\n" + own);
        const int changes = ui.kitChanges;
        ui.Script({Expect::FileDialog{FileDialog::OpenProject, path}, PatternStays(path + c.said)});
        Click([&] { OpenProject(state); });
        EXPECT_EQ(ui.slotTexts[kBD1], home / "kick.wav");
        EXPECT_EQ(state.kit.hits, before.hits);
        EXPECT_EQ(state.kit.tempo, 101);
        EXPECT_EQ(ui.kitChanges, changes);

        // Saved over: the overwrite question, nothing else, and the file's own pattern stays.
        ui.slotTexts[kSD1] = home / "snare.wav";
        ui.Script({Expect::FileDialog{FileDialog::SaveProject, path},
                   Expect::Message{kOverwrite, Answer::Ok}});
        Click([&] { SaveProject(state); });
        ui.ExpectScriptUsedUp();
        const std::string saved = ReadText(path);
        EXPECT_NE(saved.find("SD1=" + home / "snare.wav"), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.kept), std::string::npos) << saved;
        EXPECT_NE(saved.find("[Other]\nkept=1\n"), std::string::npos) << saved;
        const Result<std::optional<KitPattern>> still = LoadProjectPattern(path);
        ASSERT_FALSE(still);
        EXPECT_EQ(path + c.said, still.error());

        // Another project gets the grid.
        const std::string other = home / ("other " + std::string(c.name) + ".ini");
        ui.Script({Expect::FileDialog{FileDialog::SaveProject, other}});
        Click([&] { SaveProject(state); });
        EXPECT_NE(ReadText(other).find("\nTempo=101\n"), std::string::npos);

        // Once the grid is changed, it is what the user means to keep.
        Click([&] { ToggleKitStep(state, kSD1, 1); });
        ui.Script({Expect::FileDialog{FileDialog::SaveProject, path},
                   Expect::Message{kOverwrite, Answer::Ok}});
        Click([&] { SaveProject(state); });
        const std::string mended = ReadText(path);
        const Result<std::optional<KitPattern>> pattern = LoadProjectPattern(path);
        ASSERT_TRUE(pattern) << pattern.error();
        ASSERT_TRUE(pattern->has_value());
        EXPECT_EQ(StepsText((*pattern)->lines[static_cast<std::size_t>(kSD1)].steps),
                  Row(state.kit, kSD1));
        EXPECT_NE(mended.find("[Other]\nkept=1\n"), std::string::npos) << mended;
        Click([&] { ToggleKitStep(state, kSD1, 1); });
    }
}

// Every change of the grid is in the settings file at once, beside the paths: the next start
// shows it, its bars too, and nothing is asked or said.
TEST_F(KitAudition, TheGridIsKeptAcrossRunsWithoutAQuestion) {
    ui.Script({});
    Click([&] { SetKitLength(state, 32); });
    Click([&] { ToggleKitStep(state, FindSlot("Chna"), 31); });
    Click([&] { SetKitTempo(state, 87); });
    Click([&] { SetKitBars(state, 7); });
    const KitGrid edited = state.kit;
    // The paths written since keep the grid, and the grid keeps the paths.
    state.paths.OutputDir = home / "out";
    Click([&] { WriteSettings(state); });
    const std::string text = ReadText(settingsFile());
    EXPECT_NE(text.find("[APPL_PATHS]\nOutputDir=" + home / "out" + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nChna=...............................x\nTempo=87\nBars=7\n"),
              std::string::npos)
        << text;

    test::ScriptedUi next;
    AppState restarted(next);
    next.Script({});
    FormCreate(restarted, docs());
    next.ExpectScriptUsedUp();
    EXPECT_EQ(restarted.kit.length, 32);
    EXPECT_EQ(restarted.kit.tempo, 87);
    EXPECT_EQ(restarted.kit.bars, 7);
    EXPECT_EQ(restarted.kit.hits, edited.hits);
    EXPECT_EQ(restarted.folders.OpenBIN, home / "out");
    ui.ExpectScriptUsedUp();

    // An opened pattern file is kept as the clicks are.
    WriteText(home / "beat.txt", "tempo 140\nSD2 x.x.x.x.\n");
    ui.Script({Expect::FileDialog{FileDialog::OpenKitPattern, home / "beat.txt"}});
    Click([&] { OpenKitPattern(state); });
    test::ScriptedUi third;
    AppState again(third);
    FormCreate(again, docs());
    EXPECT_EQ(again.kit.hits, state.kit.hits);
    EXPECT_EQ(again.kit.tempo, 140);
    EXPECT_EQ(again.kit.length, 8);
}

// Bars go with the pattern in projects too; a project of an older Brevik, without them, plays
// the default count, and one with a count no render plays is said as a wrong tempo is.
TEST_F(KitAudition, BarsGoWithTheProjectsPattern) {
    Click([&] { SetKitBars(state, 9); });
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "kit.ini"}});
    Click([&] { SaveProject(state); });
    EXPECT_NE(ReadText(home / "kit.ini").find("\nTempo=120\nBars=9\n"), std::string::npos);
    Click([&] { SetKitBars(state, 3); });
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "kit.ini"}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(state.kit.bars, 9);

    struct Case {
        const char* name;
        std::string section;
        int bars;
        std::string said;  // empty: nothing
    };
    const Case cases[] = {
        {"older, without bars", "BD1=x...\nTempo=100\n", kDefaultBars, ""},
        {"bars in any case", "BD1=x...\nbars=12\n", 12, ""},
        {"more than a render plays of this length", "BD1=" + std::string(64, 'x') + "\nBars=40\n",
         16, ""},
        {"none", "BD1=x...\nBars=0\n", 9,
         ": [PATTERN] Bars: the number of bars is a whole number from 1 to 64"},
        {"too many", "BD1=x...\nBars=65\n", 9,
         ": [PATTERN] Bars: the number of bars is a whole number from 1 to 64"},
        {"no number", "BD1=x...\nBars=2x\n", 9,
         ": [PATTERN] Bars: the number of bars is a whole number from 1 to 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.kit.bars = 9;
        const std::string path = home / "case.ini";
        WriteText(path, "[WAV_FILES]\nBD1=\n[PATTERN]\n" + c.section);
        ui.Script({Expect::FileDialog{FileDialog::OpenProject, path}});
        if (!c.said.empty()) ui.Script({PatternStays(path + c.said)});
        Click([&] { OpenProject(state); });
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(state.kit.bars, c.bars);
    }
}

// A kept pattern the grid cannot show: the start says so once and shows the rock beat, the
// settings file keeps the user's section through every write of the paths, and the first
// change of the grid replaces it.
TEST_F(KitAudition, ABrokenKeptPatternStartsTheDefaultBeatAndStaysUntilTheGridChanges) {
    struct Case {
        const char* name;
        std::string section;
        std::string said;
        std::string kept;  // the section as a write of the paths keeps it
    };
    const std::string longer = "BD1=" + std::string(65, 'x') + "\n";
    const Case cases[] = {
        {"a wrong tempo", "BD1=x..x\nTempo=9\n",
         ": [PATTERN] Tempo: the tempo is a whole number of BPM from 30 to 300",
         "[PATTERN]\nBD1=x..x\nTempo=9\n"},
        {"a wrong step", "BD1=x..o\n", ": [PATTERN] BD1: a step is x (a hit) or . (a rest), not o",
         "[PATTERN]\nBD1=x..o\n"},
        {"no slot key", "\x01garbage\nTempo=140\n",
         ": [PATTERN] holds no slot key, so it is no pattern", "[PATTERN]\nTempo=140\n"},
        {"longer than the grid", longer,
         ": the pattern has 65 steps; the Kit Audition grid holds at most 64",
         "[PATTERN]\n" + longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = "[PATTERN]\n" + c.section;
        WriteText(settingsFile(), "[APPL_PATHS]\nOutputDir=" + home / "out" + "\n" + kept);
        test::ScriptedUi next;
        AppState restarted(next);
        // Said once, at the start, and nothing more.
        next.Script({Expect::Message{settingsFile() + c.said +
                                         "\nThe Kit Audition starts with its plain rock beat; the "
                                         "pattern kept there stays in the file until the grid is "
                                         "changed.",
                                     "Kit Audition"}});
        FormCreate(restarted, docs());
        restarted.programFolder = state.programFolder;
        EXPECT_EQ(restarted.kit.hits, RockBeatGrid().hits);
        EXPECT_EQ(restarted.kit.tempo, kDefaultTempo);
        EXPECT_EQ(restarted.folders.OpenBIN, home / "out");

        // The paths are written (a project opened, say): the section stays as the user left it.
        restarted.paths.OutputDir = home / "sounds";
        RunCommand(next, [&] { WriteSettings(restarted); });
        EXPECT_NE(ReadText(settingsFile()).find(c.kept), std::string::npos)
            << ReadText(settingsFile());

        RunCommand(next, [&] { SetKitTempo(restarted, 99); });
        const Result<std::optional<KitPattern>> now = ReadSettingsPattern(restarted.paths);
        ASSERT_TRUE(now) << now.error();
        ASSERT_TRUE(now->has_value());
        EXPECT_EQ((*now)->tempo, 99);
        EXPECT_EQ(StepsText((*now)->lines[static_cast<std::size_t>(kBD1)].steps),
                  Row(RockBeatGrid(), kBD1));
        next.ExpectScriptUsedUp();
    }
}

// A settings file that cannot be written is told as every settings write failure is, once:
// not again on each click, but again on exit if the grid is still not kept, and afresh once a
// write has worked.
TEST_F(KitAudition, AGridTheSettingsCannotKeepIsToldOnceAndAgainOnExit) {
    state.paths.SettingsFile = home / "gone/Brevik.ini";
    ui.Script({NoTemporaryFileIn(home / "gone/Brevik.ini", home / "gone")});
    Click([&] { ToggleKitStep(state, kBD1, 1); });
    Click([&] { ToggleKitStep(state, kBD1, 2); });
    Click([&] { SetKitTempo(state, 90); });
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(state.kit.tempo, 90);  // the grid changes all the same
    EXPECT_EQ(ui.kitChanges, 3);

    // Exit: tried again, told again.
    ui.Script({NoTemporaryFileIn(home / "gone/Brevik.ini", home / "gone")});
    Click([&] { KeepKitPattern(state); });
    EXPECT_EQ(ui.errors.size(), 2u);

    // Once it can be written, the grid is kept, and a later failure is told afresh.
    test::MakeFolder(home / "gone");
    Click([&] { SetKitBars(state, 4); });
    EXPECT_EQ(ui.errors.size(), 2u);
    const Result<std::optional<KitPattern>> kept = ReadSettingsPattern(state.paths);
    ASSERT_TRUE(kept && kept->has_value());
    EXPECT_EQ((*kept)->bars, 4);
    EXPECT_EQ((*kept)->tempo, 90);
    Click([&] { KeepKitPattern(state); });  // nothing new to keep: nothing written, nothing said
    EXPECT_EQ(ui.errors.size(), 2u);
    state.paths.SettingsFile = home / "gone too/Brevik.ini";
    ui.Script({NoTemporaryFileIn(home / "gone too/Brevik.ini", home / "gone too")});
    Click([&] { SetKitBars(state, 5); });
    EXPECT_EQ(ui.errors.size(), 3u);
}

// With every slot empty, Play says there is nothing to play, and no loop starts; a loop
// running when the last slot is emptied ends the same way.
TEST_F(KitAudition, EverySlotEmptyPlaysNothingAndSaysSo) {
    const std::string said =
        "Kit Audition: every slot is empty, there is nothing to play. Put sounds in the slots of "
        "the main window first.";
    int ms = -1;
    ui.Script({Expect::Stop{}, Expect::Status{said}});  // told in the window, not in a box
    Click([&] { ms = StartKitAudition(state); });
    EXPECT_EQ(ms, 0);
    EXPECT_FALSE(state.kitPlaying);
    EXPECT_EQ(ui.statusTexts, std::vector<std::string>{said});

    // A sound in a slot the pattern never hits: the loop plays (silence for now), as an empty
    // grid does, so hits clicked in are heard.
    Fill(FindSlot("Crs1"), 500, 1);
    ui.Script({Expect::Play{Loop()}});
    Click([&] { ms = StartKitAudition(state); });
    EXPECT_GT(ms, 0);
    EXPECT_TRUE(state.kitPlaying);
    ui.slotTexts[FindSlot("Crs1")].clear();
    ui.Script({Expect::Stop{}, Expect::Status{said}});
    Click([&] { ms = NextKitLoop(state); });
    EXPECT_EQ(ms, 0);
    EXPECT_FALSE(state.kitPlaying);
}

// The Kit Audition window's commands talk through its own Ui: their dialogs, boxes and status
// text are the window's, and the main window's Ui sees nothing of them.
TEST_F(KitAudition, TheWindowsCommandsUseItsOwnUi) {
    Fill(kBD1, 3000, 1);
    test::ScriptedUi window;
    window.slotTexts = ui.slotTexts;
    state.kitUi.emplace(Ui{window, window});

    ui.Script({});  // the main window's Ui sees nothing of them
    window.Script({Expect::FileDialog{FileDialog::SaveKitRender, home / "out/kit.wav"},
                   Expect::FileDialog{FileDialog::SaveKitRender, home / "out/kit.wav"},
                   Expect::Message{kOverwrite, Answer::Cancel},
                   Expect::FileDialog{FileDialog::SaveKitPattern, home / "out/beat.txt"},
                   Expect::FileDialog{FileDialog::OpenKitPattern, home / "out/beat.txt"},
                   Expect::Play{Loop()}, Expect::Stop{}});
    Click([&] { ExportKitWav(state); });
    Click([&] { ExportKitWav(state); });
    Click([&] { SaveKitPattern(state); });
    Click([&] { OpenKitPattern(state); });
    Click([&] { ToggleKitStep(state, kSD1, 1); });
    Click([&] { StartKitAudition(state); });
    Click([&] { StopKitAudition(state); });

    ASSERT_EQ(window.statusTexts.size(), 2u);
    EXPECT_EQ(window.statusTexts[0].rfind("Kit Audition: wrote " + home / "out/kit.wav", 0), 0u);
    EXPECT_EQ(window.statusTexts[1], "Pattern saved: " + home / "out/beat.txt");
    EXPECT_EQ(window.kitChanges, 2);

    EXPECT_TRUE(ui.statusTexts.empty());
    EXPECT_EQ(ui.kitChanges, 0);
    window.ExpectScriptUsedUp();
}

// A groove from a sequencer: 96 ticks a beat (a sixteenth is 24), 95 BPM then 120 after a beat.
test::Bytes Groove() {
    using test::Append;
    using test::Drum;
    test::Bytes e = test::Tempo(0, 631579);
    Append(e, Drum(0, 36));               // BD1 on step 0
    Append(e, Drum(0, 42));               // HHCL on step 0
    Append(e, {0x00, 0x90, 60, 100});     // a melody note on channel 1
    Append(e, Drum(48, 72));              // tick 48: no slot
    Append(e, Drum(2, 42));               // tick 50: HHCL moved to step 2
    Append(e, Drum(46, 38));              // tick 96: SD1 on step 4
    Append(e, test::Tempo(0, 500000));    // tick 96: 120 BPM
    Append(e, Drum(4, 38));               // tick 100: SD1 again on step 4
    Append(e, Drum(1580, 36));            // tick 1680: step 70, past the grid
    Append(e, {0x14, 0xFF, 0x01, 0x00});  // tick 1700, 71 sixteenths long
    return test::Smf(0, 96, {test::Track(e)});
}

TEST_F(KitAudition, AMidiFileOpensOnTheNearestSixteenthsAndTheStatusSaysWhatMoved) {
    test::WriteBytes(home / "groove.mid", Groove());
    ui.Script({Expect::FileDialog{FileDialog::OpenKitMidi, home / "groove.mid"}});
    Click([&] { OpenKitMidi(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Open a MIDI File as Drum Pattern");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"MIDI Files (*.mid *.midi)", {"*.mid", "*.midi"}},
                                       {"All Files (*)", {"*"}}}));
    EXPECT_EQ(ui.fileDialogs[0].initialDir, state.paths.ProjectsDir);
    EXPECT_EQ(state.kit.length, 64);
    EXPECT_EQ(state.kit.tempo, 95);
    const std::string rest(60, '.');
    EXPECT_EQ(Row(state.kit, kBD1), "x..." + rest);
    EXPECT_EQ(Row(state.kit, kHHCL), "x.x." + rest);
    EXPECT_EQ(Row(state.kit, kSD1), "....x" + std::string(59, '.'));
    EXPECT_EQ(KitPatternText(PatternOfGrid(state.kit)), "tempo 95\nBD1 x..." + rest +
                                                            "\nSD1 ....x" + std::string(59, '.') +
                                                            "\nHHCL x.x." + rest + "\n");
    EXPECT_EQ(ui.StatusText(),
              "MIDI file opened: " + home / "groove.mid" +
                  ": 4 hits at 95 BPM, 1 moved to the nearest sixteenth; dropped: 1 beyond the "
                  "grid's 64 steps, 1 on a step taken already, 1 note without a slot: 72 (Long "
                  "Whistle); 1 note on other channels than 10 left out; of its 2 tempos the grid "
                  "keeps the first");
    EXPECT_EQ(state.patternFile, home / "groove.mid");
    EXPECT_EQ(ui.kitChanges, 1);
    EXPECT_EQ(state.kit.bars, 2);  // 2 bars of 64 steps fit the renderer
}

TEST_F(KitAudition, AFileThatBringsNoHitIsNamedAndTheGridStays) {
    using test::Append;
    struct Case {
        const char* name;
        test::Bytes bytes;
        std::string error;  // after the file's name
    };
    const Case cases[] = {
        {"a pattern's text",
         {'B', 'D', '1', ' ', 'x'},
         " is no MIDI file: it does not begin with MThd"},
        {"a melody alone", test::Smf(1, 96, {test::Track({0x00, 0x90, 60, 100})}),
         ": it has no note on channel 10, the General MIDI drum channel (1 note on other "
         "channels)"},
        {"drums the kit has not", test::Smf(0, 96, {test::Track(test::Drum(0, 81))}),
         ": no hit comes into the grid: 1 note without a slot: 81 (Open Triangle)"},
        {"SMPTE",
         [] {
             test::Bytes file = test::Header(0, 1, 0xE728);
             Append(file, test::Track(test::Drum(0, 36)));
             return file;
         }(),
         ": it is timed in SMPTE frames, not in beats: save the groove with ticks per quarter "
         "note"},
    };
    const std::string path = home / "bad groove.mid";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KitGrid before = state.kit;
        test::WriteBytes(path, c.bytes);
        ui.Script({Expect::FileDialog{FileDialog::OpenKitMidi, path},
                   Expect::Message{path + c.error, "Kit Audition"}});
        Click([&] { OpenKitMidi(state); });
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(state.kit, before);
    }
    EXPECT_EQ(ui.kitChanges, 0);
    EXPECT_TRUE(state.patternFile.empty());
    ui.Script({Expect::FileDialog{FileDialog::OpenKitMidi, std::nullopt}});
    Click([&] { OpenKitMidi(state); });
}

TEST_F(KitAudition, TheGridSavedAsMidiOpensAsItWas) {
    Click([&] { SetKitTempo(state, 97); });
    Click([&] { SetKitBars(state, 3); });
    Click([&] { ToggleKitStep(state, FindSlot("Chna"), 15); });
    const KitGrid saved = state.kit;
    ui.Script({Expect::FileDialog{FileDialog::SaveKitMidi, home / "out/beat.mid"}});
    Click([&] { SaveKitMidi(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Save Drum Pattern as MIDI File");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"MIDI Files (*.mid)", {"*.mid"}}}));
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "MyKitPattern.mid");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, state.paths.ProjectsDir);
    EXPECT_EQ(ui.StatusText(), "MIDI file saved: " + home / "out/beat.mid" +
                                   " (16 steps at 97 BPM, on channel 10: BD1 36, SD1 38, HHCL "
                                   "42, Chna 52)");
    const std::vector<std::uint8_t> written = ReadBytes(home / "out/beat.mid");
    EXPECT_EQ(written, MidiFileBytes(*MidiOfPattern(PatternOfGrid(saved), 97, 1)));

    Click([&] { SetKitLength(state, 32); });
    Click([&] { SetKitTempo(state, 140); });
    ui.Script({Expect::FileDialog{FileDialog::OpenKitMidi, home / "out/beat.mid"}});
    Click([&] { OpenKitMidi(state); });
    EXPECT_EQ(ui.fileDialogs[1].initialDir, home / "out");  // where it was saved
    EXPECT_EQ(state.kit, saved);
    EXPECT_EQ(ui.StatusText(), "MIDI file opened: " + home / "out/beat.mid" +
                                   ": 14 hits at 97 BPM, 0 moved to the nearest sixteenth");

    // Saved over: asked first; never over a slot's sound.
    ui.Script({Expect::FileDialog{FileDialog::SaveKitMidi, home / "out/beat.mid"},
               Expect::Message{kOverwrite, Answer::Cancel}});
    Click([&] { SaveKitMidi(state); });
    EXPECT_EQ(ReadBytes(home / "out/beat.mid"), written);
    const std::string kick = Fill(kBD1, 1000, 1);
    const std::vector<std::uint8_t> sound = ReadBytes(kick);
    ui.Script({Expect::FileDialog{FileDialog::SaveKitMidi, kick},
               Expect::Message::StartingWith("", "Kit Audition")});
    Click([&] { SaveKitMidi(state); });
    EXPECT_EQ(ReadBytes(kick), sound);

    // A grid without a hit: told before the file dialog.
    for (int slot = 0; slot < SlotCount; ++slot) {
        for (int step = 0; step < state.kit.length; ++step) {
            if (state.kit.hits[static_cast<std::size_t>(slot)][static_cast<std::size_t>(step)]) {
                Click([&] { ToggleKitStep(state, slot, step); });
            }
        }
    }
    ui.Script({Expect::Message{
        "The pattern has no hits: click the steps where the kit should play.", "Kit Audition"}});
    Click([&] { SaveKitMidi(state); });

#ifdef BREVIK_HAS_CLI
    // The file brevik-cli pattern-to-midi writes for the same pattern, tempo and one bar.
    WriteText(home / "out/beat.txt", KitPatternText(PatternOfGrid(saved)));
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"pattern-to-midi", home / "out/beat.txt", "-o", home / "out/cli.mid",
                      "--bars", "1"},
                     out, err, state.programFolder),
              0)
        << err.str();
    EXPECT_EQ(ReadBytes(home / "out/cli.mid"), written);
#endif
}

}  // namespace
}  // namespace brevik

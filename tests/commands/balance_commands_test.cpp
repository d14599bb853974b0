/*
 * Tests the Balance Levels and Undo Balance commands by driving them through the scripted test UI.
 * `ui.Script` lists the exchanges a command must have, in order, with the answers to give, and
 * `Click` runs the command. The fixture writes two square-wave WAVs into `home/sounds` and points
 * the BD1 and Shak slots at them. Each test then checks the questions asked, the closing report,
 * the files written, the slot paths and the project file. Undo tests balance first and check what
 * `UndoBalance` restores and when `CanUndoBalance` turns false. The last two tests check how typed
 * loudness and limit values are parsed.
 */
#include "commands/balance_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "commands/edit_image_commands.h"
#include "commands/encoding_commands.h"
#include "commands/kit_audition_commands.h"
#include "commands/project_commands.h"
#include "commands/slot_commands.h"
#include "core/audio/sound_check.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/slot_table.h"
#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadBytes;

// Turns what `FindSlot` returns for a slot key into an index for `ui.slotTexts`, `ui.gauges` and
// `SlotTable`.
std::size_t Slot(const char* key) {
    return static_cast<std::size_t>(FindSlot(key));
}

// How to balance, the first question; its label explains the four ways at length.
Expect::Choice HowQuestion(std::optional<int> answer) {
    // Options are compared exactly, in this order, while the label is not checked. A
    // `std::nullopt` answer is how the cancel cases below close the question.
    return {
        Expect::kAnyLabel,
        {"Highest common level", "A loudness in LUFS", "Highest common level, sharp peaks limited",
         "A loudness in LUFS, sharp peaks limited"},
        0,
        answer};
}
// The second field is the proposed answer, which the tests read back from `ui.textsAsked` as
// "-14".
Expect::Text TargetQuestion(std::optional<std::string> answer) {
    return {"Target loudness in LUFS (-60.0 to 0), such as -14:", "-14", std::move(answer)};
}
// Asked only for the two limited choices, after any target. The proposed value is "6".
Expect::Text LimitQuestion(std::optional<std::string> answer) {
    return {"The most the limiter may lower a sound's peaks, in dB (0 to 12), such as 6:", "6",
            std::move(answer)};
}
// `proposed` is what the command must offer; `answer` is typed back, and `std::nullopt` cancels.
Expect::Text FolderQuestion(const std::string& proposed, std::optional<std::string> answer) {
    return {"Folder for the balanced sounds and their project file:", proposed, std::move(answer)};
}
// The closing report, by its start: its figures are looked at in ui.messages.
Expect::Message Report(const std::string& start) {
    // Matches only the start of the text, so the tests can check the measured figures separately.
    return Expect::Message::StartingWith(start, "Balance Levels", Buttons::Ok, Icon::Information);
}

// Every test starts with a two-sound kit, kick in BD1 and shaker in Shak, and all other slots
// empty.
class BalanceCommands : public test::CommandTest {
  protected:
    // The base `SetUp` runs first so `home`, `ui` and `state` exist before files and slots are
    // set. `InstrumentsDir` is the sounds folder, which makes the proposed output folder
    // `sounds/Kit_balanced`.
    void SetUp() override {
        CommandTest::SetUp();
        test::MakeFolder(home / "sounds");
        // The two amplitudes are 30000 / 700 ≈ 42.9 apart, about 32.6 dB, so balancing must change
        // at least one of them a lot.
        WriteSquare("sounds/kick.wav", 6000, 30000);  // loud
        WriteSquare("sounds/shaker.wav", 3000, 700);  // quiet
        ui.slotTexts[Slot("BD1")] = home / "sounds/kick.wav";
        ui.slotTexts[Slot("Shak")] = home / "sounds/shaker.wav";
        state.paths.InstrumentsDir = home / "sounds";
    }

    // Writes `n` samples of a square wave that flips every 20 samples. Samples 0–19 are
    // `-amplitude` and 20–39 are `+amplitude`, so the peak and every sample's size equal
    // `amplitude`.
    void WriteSquare(const std::string& name, std::size_t n, std::int16_t amplitude) {
        test::WavFixture wav;
        for (std::size_t i = 0; i < n; ++i) {
            wav.samples.push_back(static_cast<std::int16_t>((i / 20) % 2 ? amplitude : -amplitude));
        }
        test::WriteWav(home / name, wav);
    }

    // A hi-hat of a few full-scale clicks (the stick) over quiet noise: no room to be raised.
    void WriteClickyHat(const std::string& name) {
        test::WavFixture wav;
        // A fixed seed with a linear congruential step gives the same noise on every run, so the
        // measured levels do not change between runs.
        std::uint32_t seed = 1;
        for (std::size_t i = 0; i < 3000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double decay = std::exp(-double(i) / 1500);
            // `seed >> 20` is 0–4095; minus 2048 and times 3 gives at most about ±6144. The decay
            // halves it roughly every 1040 samples (it is e^-1 at sample 1500).
            wav.samples.push_back(
                static_cast<std::int16_t>((double(seed >> 20) - 2048) * 3 * decay));
        }
        // Two full-scale samples make the peak 0 dBFS, so without limiting this sound cannot be
        // raised at all.
        wav.samples[0] = 32767;
        wav.samples[25] = -32768;
        test::WriteWav(home / name, wav);
    }

    // The folder the command proposes for the kit when no project file is set, as the tests' first
    // answers confirm.
    std::string Balanced() const { return home / "sounds/Kit_balanced"; }
};

TEST_F(BalanceCommands, WritesTheKitEquallyLoudAndTheSlotsTakeIt) {
    // Kept to prove the source file is left untouched.
    const auto kick = ReadBytes(home / "sounds/kick.wav");
    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), Balanced()),
               Report("All 2 sounds now play at ")});
    // Runs the command inside the UI's click handling, consuming the scripted exchanges in order.
    Click([&] { BalanceLevels(state); });

    // Choice 0 needs no target or limit, so only one choice and one text (the folder) are asked.
    ASSERT_EQ(ui.choicesAsked.size(), 1u);
    EXPECT_EQ(ui.choicesAsked[0].second,
              (std::vector<std::string>{"Highest common level", "A loudness in LUFS",
                                        "Highest common level, sharp peaks limited",
                                        "A loudness in LUFS, sharp peaks limited"}));
    ASSERT_EQ(ui.textsAsked.size(), 1u);
    EXPECT_EQ(ui.textsAsked[0].second, Balanced());  // proposed: Instruments/<project>_balanced
    // Each filled slot now names its own file in the new folder, called after the slot key; the
    // empty SD1 stays empty.
    EXPECT_EQ(ui.slotTexts[Slot("BD1")], Balanced() + "/BD1.wav");
    EXPECT_EQ(ui.slotTexts[Slot("Shak")], Balanced() + "/Shak.wav");
    EXPECT_EQ(ui.slotTexts[Slot("SD1")], "");
    // Without a project file the balanced project is named `Kit.ini`, and it becomes the project
    // in use.
    EXPECT_EQ(state.projectFile, Balanced() + "/Kit.ini");
    EXPECT_EQ(ui.StatusText(), "Balanced 2 sounds: " + Balanced() + "/Kit.ini");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Balance Levels");
    EXPECT_EQ(ui.messages[0].icon, Icon::Information);
    // `rfind(…, 0) == 0` checks that the text starts with the given prefix.
    EXPECT_EQ(ui.messages[0].text.rfind("All 2 sounds now play at ", 0), 0u) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find(" LUFS. After balancing the sounds span "),
              std::string::npos)
        << ui.messages[0].text;
    // The figures per sound are of the files, said before them.
    EXPECT_NE(ui.messages[0].text.find(
                  " LU).\n\nMeasured on the source files, not as encoded:\nBass Drum 1: "),
              std::string::npos)
        << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("\nShaker: "), std::string::npos);
    // The written shaker must read back as samples through `PreparedFormSamples`.
    EXPECT_TRUE(PreparedFormSamples(ReadBytes(Balanced() + "/Shak.wav")));
    EXPECT_EQ(ReadBytes(home / "sounds/kick.wav"), kick);
    // Any busy state the command set during its work must be released when it ends.
    EXPECT_EQ(ui.busyNow, 0);
}

// A target typed in LUFS; one too high for the quiet shaker's peak names it, and the message
// says how far apart the sounds ended.
TEST_F(BalanceCommands, ATargetTooHighNamesTheSoundsThatCouldNotReachIt) {
    // The answer carries a unit and it is still accepted; the report repeats the target as -5.5
    // LUFS.
    ui.Script({HowQuestion(1), TargetQuestion("-5.5 LUFS"), FolderQuestion(Balanced(), Balanced()),
               Report("The target was -5.5 LUFS, reached by 1 of 2 sounds. ")});
    Click([&] { BalanceLevels(state); });
    // Choice 1 asks the target and then the folder.
    ASSERT_EQ(ui.textsAsked.size(), 2u);
    EXPECT_EQ(ui.textsAsked[0],
              std::make_pair(std::string("Target loudness in LUFS (-60.0 to 0), such as -14:"),
                             std::string("-14")));
    ASSERT_EQ(ui.messages.size(), 1u);
    // The report says how many sounds reached the target and then how wide the spread is after
    // balancing.
    EXPECT_EQ(ui.messages[0].text.rfind("The target was -5.5 LUFS, reached by 1 of 2 sounds. "
                                        "After balancing the sounds span -",
                                        0),
              0u)
        << ui.messages[0].text;
    // The sound that fell short is named together with the reason: its peak would have gone above
    // -0.3 dBFS.
    EXPECT_NE(
        ui.messages[0].text.find(" LU). Shaker was kept from it by a peak above -0.3 dBFS.\n"),
        std::string::npos)
        << ui.messages[0].text;
}

// The limited choices ask, after any loudness, how much the limiter may take; the hi-hat that
// held the kit down is limited, the kit ends louder, and the message says by how much each
// sound was limited and, where even that was not enough, that too.
TEST_F(BalanceCommands, ALimiterLetsAClickyHiHatRaiseTheKit) {
    WriteClickyHat("sounds/hat.wav");
    ui.slotTexts[Slot("HHCL")] = home / "sounds/hat.wav";
    // Reads the common level that follows the fixed start. `std::stod` stops at the first
    // character that is not part of a number, so "-12.3 LUFS. …" gives -12.3.
    auto common = [&](const std::string& text) {
        const std::string start = "All 3 sounds now play at ";
        EXPECT_EQ(text.rfind(start, 0), 0u) << text;
        return std::stod(text.substr(start.size()));
    };
    // A plain balance into `home/plain` first, to give the level the limited run must beat.
    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), home / "plain"),
               Report("All 3 sounds now play at ")});
    Click([&] { BalanceLevels(state); });
    ASSERT_EQ(ui.messages.size(), 1u);
    const double plain = common(ui.messages[0].text);
    // Without a limiter the report never uses the word "limited".
    EXPECT_EQ(ui.messages[0].text.find("limited"), std::string::npos) << ui.messages[0].text;

    // The previous balance moved the slots to the balanced copies, so they are pointed back at the
    // sources before the next run.
    ui.slotTexts[Slot("BD1")] = home / "sounds/kick.wav";
    ui.slotTexts[Slot("Shak")] = home / "sounds/shaker.wav";
    ui.slotTexts[Slot("HHCL")] = home / "sounds/hat.wav";
    ui.messages.clear();
    ui.textsAsked.clear();
    // The limit answer has spaces and a unit around it and is still accepted.
    ui.Script({HowQuestion(2), LimitQuestion(" 6 dB"), FolderQuestion(Balanced(), home / "limited"),
               Report("All 3 sounds now play at ")});
    Click([&] { BalanceLevels(state); });
    // Choice 2 asks no target: only the limit and then the folder.
    EXPECT_EQ(
        ui.textsAsked,
        (std::vector<std::pair<std::string, std::string>>{
            {"The most the limiter may lower a sound's peaks, in dB (0 to 12), such as 6:", "6"},
            {"Folder for the balanced sounds and their project file:", Balanced()}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& text = ui.messages[0].text;
    // Limiting the hat must lift the common level by more than 1 LU over the plain run.
    EXPECT_GT(common(text), plain + 1) << text;
    EXPECT_NE(text.find(" LU).\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nHi Hat Closed: "), std::string::npos) << text;
    // The hat line shows the full 6.0 dB allowed being used.
    EXPECT_NE(text.find(" LUFS, peaks limited 6.0 dB"), std::string::npos) << text;
    EXPECT_EQ(ui.slotTexts[Slot("HHCL")], home / "limited/HHCL.wav");

    // A loudness the hat cannot reach even so.
    ui.slotTexts[Slot("BD1")] = home / "sounds/kick.wav";
    ui.slotTexts[Slot("Shak")] = home / "sounds/shaker.wav";
    ui.slotTexts[Slot("HHCL")] = home / "sounds/hat.wav";
    ui.messages.clear();
    ui.textsAsked.clear();
    // Choice 3 asks the target, then the limit, then the folder, which is why three texts are
    // expected.
    ui.Script({HowQuestion(3), TargetQuestion("-6"), LimitQuestion("2"),
               FolderQuestion(Balanced(), home / "target"),
               Report("The target was -6.0 LUFS, reached by ")});
    Click([&] { BalanceLevels(state); });
    ASSERT_EQ(ui.textsAsked.size(), 3u);
    EXPECT_EQ(ui.textsAsked[0].first, "Target loudness in LUFS (-60.0 to 0), such as -14:");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("The target was -6.0 LUFS, reached by ", 0), 0u)
        << ui.messages[0].text;
    // With only 2 dB allowed, the hat still cannot reach -6 LUFS, and the message says so.
    EXPECT_NE(ui.messages[0].text.find("Hi Hat Closed was kept from it by a peak above -0.3 dBFS "
                                       "even with 2.0 dB of limiting.\n"),
              std::string::npos)
        << ui.messages[0].text;
}

// Dither and a lone 1 are below -70 LUFS: the message names them, they are copied as they
// are, and the kick and the shaker end where they end without them.
TEST_F(BalanceCommands, SoundsBelowTheFloorAreNamedAndCopiedUnchanged) {
    // A run without the quiet sounds gives the reference level.
    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), Balanced()), Report("All 2 sounds")});
    Click([&] { BalanceLevels(state); });
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string alone = ui.messages[0].text;
    // Everything before " LUFS." is "All 2 sounds now play at <level>", and the later run must
    // start the same way.
    const std::string level = alone.substr(0, alone.find(" LUFS."));

    test::WavFixture dither, lone;
    std::uint32_t seed = 3;
    for (std::size_t i = 0; i < 8000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // `seed >> 30` is 0–3; `% 3` maps it to 0, 1, 2, 0, and minus 1 gives -1, 0, 1, -1, so the
        // dither never leaves ±1.
        dither.samples.push_back(static_cast<std::int16_t>(int(seed >> 30) % 3 - 1));
    }
    // 3101 zeros with a single sample of 1.
    lone.samples.assign(3101, 0);
    lone.samples[1200] = 1;
    test::WriteWav(home / "sounds/dither.wav", dither);
    test::WriteWav(home / "sounds/lone.wav", lone);
    ui.slotTexts[Slot("SD3")] = home / "sounds/lone.wav";
    ui.slotTexts[Slot("Crs1")] = home / "sounds/dither.wav";
    ui.messages.clear();
    // The report still counts 2 sounds, because the quiet ones are left out of the count.
    ui.Script(
        {HowQuestion(0), FolderQuestion(Balanced(), home / "with_quiet"), Report("All 2 sounds")});
    Click([&] { BalanceLevels(state); });
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& text = ui.messages[0].text;
    EXPECT_EQ(text.rfind(level + " LUFS.", 0), 0u) << alone << "\n" << text;
    // Captions come from `SlotTable` so the test does not spell them itself.
    const std::string sd3(SlotTable[Slot("SD3")].Caption), crs1(SlotTable[Slot("Crs1")].Caption);
    EXPECT_NE(text.find(" " + sd3 + " and " + crs1 +
                        " are below -70 LUFS: counted as silence and copied unchanged.\n"),
              std::string::npos)
        << text;
    for (const std::string& caption : {sd3, crs1}) {
        const std::size_t at = text.find("\n" + caption + ": -");
        ASSERT_NE(at, std::string::npos) << text;
        // Looks only at the caption's own line, from its newline to the next one.
        EXPECT_NE(text.substr(at, text.find('\n', at + 1) - at)
                      .find(" LUFS, below -70 LUFS: counted as silence and copied unchanged"),
                  std::string::npos)
            << text;
    }
    // Copied unchanged means the samples come back exactly as they were written.
    EXPECT_EQ(PreparedFormSamples(ReadBytes(home / "with_quiet/SD3.wav")), lone.samples);
    EXPECT_EQ(PreparedFormSamples(ReadBytes(home / "with_quiet/Crs1.wav")), dither.samples);
    // The kick comes out byte for byte as in the run without the quiet sounds, so they did not
    // move the level.
    EXPECT_EQ(ReadBytes(home / "with_quiet/BD1.wav"), ReadBytes(Balanced() + "/BD1.wav"));
}

// Every way out before the writing leaves everything as it was.
TEST_F(BalanceCommands, CancelOrAWrongTargetWritesNothing) {
    struct Case {
        const char* name;
        std::vector<test::Exchange> conversation;
    };
    // Each case ends the conversation at one of the questions, or after a warning for a value out
    // of range. A warning ends the command rather than asking again.
    const Case cases[] = {
        {"cancel the target", {HowQuestion(std::nullopt)}},
        {"cancel the loudness", {HowQuestion(1), TargetQuestion(std::nullopt)}},
        {"no loudness",
         {HowQuestion(1), TargetQuestion("loud"),
          Expect::Message{"\"loud\" is no loudness from -60.0 to 0 LUFS.", "Balance Levels",
                          Buttons::Ok, Icon::Warning}}},
        {"cancel the folder", {HowQuestion(0), FolderQuestion(Balanced(), std::nullopt)}},
        {"cancel the limit", {HowQuestion(2), LimitQuestion(std::nullopt)}},
        {"cancel the limit after a loudness",
         {HowQuestion(3), TargetQuestion("-14"), LimitQuestion(std::nullopt)}},
        {"no limit",
         {HowQuestion(2), LimitQuestion("13"),
          Expect::Message{"\"13\" is no limiting from 0 to 12 dB.", "Balance Levels", Buttons::Ok,
                          Icon::Warning}}},
    };
    // Since no case writes anything, the fixture's state is the same at the start of every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Script(c.conversation);
        Click([&] { BalanceLevels(state); });
        // Every scripted exchange was consumed, so the command asked nothing beyond the
        // conversation.
        ui.ExpectScriptUsedUp();
        // The output folder was never created.
        EXPECT_FALSE(test::Exists(Balanced()));
        EXPECT_EQ(ui.slotTexts[Slot("BD1")], home / "sounds/kick.wav");
    }
}

// Files already in the folder are replaced only after OK; a folder where a slot's own sound
// would be written over is refused before any question.
TEST_F(BalanceCommands, AFolderInUseIsAskedAboutAndTheSoundsThemselvesAreNeverReplaced) {
    test::MakeFolder(Balanced());
    // A file already in the output folder with the name the balance will write.
    test::WriteText(Balanced() + "/Shak.wav", "mine");
    // The confirmation names the first file found and covers the rest of the kit.
    const Message overwrite{Balanced() + "/Shak.wav and the other files of the balanced kit in " +
                                Balanced() + " will be replaced. Overwrite?",
                            "Confirm Overwrite", Buttons::OkCancel, Icon::Warning};
    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), Balanced()),
               Expect::Message{overwrite, Answer::Cancel}});
    Click([&] { BalanceLevels(state); });
    // Cancel at the confirmation leaves the existing file as it was.
    EXPECT_EQ(test::ReadText(Balanced() + "/Shak.wav"), "mine");

    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), Balanced()),
               Expect::Message{overwrite, Answer::Ok}, Report("All 2 sounds")});
    Click([&] { BalanceLevels(state); });
    // After OK, Shak.wav holds the balanced sound.
    EXPECT_TRUE(PreparedFormSamples(ReadBytes(Balanced() + "/Shak.wav")));

    // The kick is BD1.wav in the folder the balanced kit would go to.
    test::MakeFolder(home / "own");
    // The input kick is placed where the balance would write BD1.wav.
    WriteSquare("own/BD1.wav", 2000, 9000);
    const auto own = ReadBytes(home / "own/BD1.wav");
    ui.slotTexts[Slot("BD1")] = home / "own/BD1.wav";
    // The folder question is answered with the input's own folder, and the command ends with a
    // failure naming the clash instead of asking to overwrite.
    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), home / "own"),
               Expect::Message{"Operation failed. Could not write " + home / "own/BD1.wav" +
                                   ": it is the same file as the input " + home / "own/BD1.wav" +
                                   ", which would be lost",
                               "Balance Levels"}});
    Click([&] { BalanceLevels(state); });
    // The input file is unchanged.
    EXPECT_EQ(ReadBytes(home / "own/BD1.wav"), own);
}

// ------------------------------------------------------------------------------------------
// Undo Balance

const Message kNothingToUndo{
    "There is no Balance Levels to undo. Undo Balance takes back the last Balance Levels while "
    "the slots hold what it put there and no project was started or opened since.",
    "Undo Balance", Buttons::Ok, Icon::None};

// Adds a helper that balances without checking the figures in the report.
class UndoBalanceCommands : public BalanceCommands {
  protected:
    // Balances the slots as they are into `folder` at the highest common level; the folder
    // question proposes `proposed`.
    void Balance(const std::string& folder, const std::string& proposed) {
        // `Report("All ")` matches any report for choice 0, and the check that the script is used
        // up makes sure nothing else was asked.
        ui.Script({HowQuestion(0), FolderQuestion(proposed, folder), Report("All ")});
        Click([&] { BalanceLevels(state); });
        ui.ExpectScriptUsedUp();
    }
    void Balance(const std::string& folder) { Balance(folder, Balanced()); }
};

// Every row comes back as it was written, whatever its spelling, with its gauge; the project
// is again the one the slots came from; the balanced files stay.
TEST_F(UndoBalanceCommands, PutsBackEveryRowAndTheProjectAndLeavesTheBalancedFiles) {
    // Extra sources so that several distinct files are spread across the slots.
    WriteSquare("sounds/tom.wav", 4000, 12000);
    WriteSquare("sounds/long.wav", 40000, 5000);
    struct Spelling {
        std::string text;
        const char* file;  // the file it names
    };
    const Spelling spellings[] = {
        {home / "sounds/kick.wav", "kick.wav"},
        {home / "sounds/shaker.wav", "shaker.wav"},
        {home / "sounds/./tom.wav", "tom.wav"},
        {"../sounds/tom.wav", "tom.wav"},  // from the program folder, as the builder reads it
        {home / "sounds//long.wav", "long.wav"},
        {home / "sounds/../sounds/kick.wav", "kick.wav"},
    };
    // Made for the relative spelling, which the existing comment says is read from the program
    // folder.
    test::MakeFolder(home / "prog");
    // Slots 3 and 17 stay empty to check that empty rows survive both the balance and the undo.
    const std::set<int> empty = {3, 17};
    // Slot i takes `spellings[i % 6]`, so slot 8 gets index 2, the "./tom.wav" spelling.
    auto spelling = [&](int slot) { return spellings[slot % std::size(spellings)]; };
    SlotTexts before;
    for (int i = 0; i < SlotCount; ++i) {
        if (!empty.count(i)) before[static_cast<std::size_t>(i)] = spelling(i).text;
    }
    ui.slotTexts = before;
    // Every gauge starts at 7, so a gauge the undo did not recompute would still read 7.
    ui.gauges.fill(7);
    // The project's name carries over: the proposed folder is `Mine_balanced` and the balanced
    // project is `Mine.ini`.
    state.projectFile = home / "projects/Mine.ini";
    const auto kick = ReadBytes(home / "sounds/kick.wav");

    const std::string folder = home / "sounds/Mine_balanced";
    Balance(folder, folder);
    ASSERT_TRUE(CanUndoBalance(state));
    // Every filled slot gets its own file after the balance, even where several slots shared a
    // source.
    for (int i = 0; i < SlotCount; ++i) {
        const auto s = static_cast<std::size_t>(i);
        EXPECT_EQ(ui.slotTexts[s],
                  empty.count(i) ? "" : folder + "/" + std::string(SlotTable[s].Key) + ".wav");
    }

    ui.statusTexts.clear();
    Click([&] { UndoBalance(state); });
    // The slot texts come back with their exact spelling, not a normalized path.
    EXPECT_EQ(ui.slotTexts, before);
    for (int i = 0; i < SlotCount; ++i) {
        SCOPED_TRACE(SlotTable[static_cast<std::size_t>(i)].Key);
        const auto s = static_cast<std::size_t>(i);
        // As Browse shows the file.
        EXPECT_EQ(ui.gauges[s],
                  empty.count(i)
                      ? 0
                      : GaugePercent(FileSizeOf(home / (std::string("sounds/") + spelling(i).file)),
                                     SlotTable[s].CapacityBytes));
        // Makes sure the expected value itself is not 0, so the comparison above proves something.
        EXPECT_TRUE(empty.count(i) || ui.gauges[s] > 0);
        if (!empty.count(i)) {
            EXPECT_TRUE(test::Exists(folder + "/" + std::string(SlotTable[s].Key) + ".wav"));
        }
    }
    // The project in use is the earlier one again, while the balanced project file is left in the
    // folder.
    EXPECT_EQ(state.projectFile, home / "projects/Mine.ini");
    EXPECT_TRUE(test::Exists(folder + "/Mine.ini"));
    EXPECT_EQ(ReadBytes(home / "sounds/kick.wav"), kick);
    // Exactly one status text is shown, and it names the folder that is kept.
    EXPECT_EQ(ui.statusTexts,
              (std::vector<std::string>{"Balance undone. The balanced sounds stay in " + folder}));

    // One step only: it is gone once taken.
    EXPECT_FALSE(CanUndoBalance(state));
    // The second undo only shows the nothing-to-undo message.
    ui.Script({Expect::Message{kNothingToUndo}});
    Click([&] { UndoBalance(state); });
    EXPECT_EQ(ui.slotTexts, before);
}

// A second balance is undone to the kit the first one left, not further.
TEST_F(UndoBalanceCommands, OnlyTheLastBalanceIsUndone) {
    const SlotTexts original = ui.slotTexts;
    // Choice 0 into `home/first`, then a target of -20 into `home/second`.
    Balance(home / "first");
    const SlotTexts first = ui.slotTexts;
    ASSERT_NE(first, original);
    ui.Script({HowQuestion(1), TargetQuestion("-20"), FolderQuestion(Balanced(), home / "second"),
               Report("All 2 sounds now play at -20.0 LUFS.")});
    Click([&] { BalanceLevels(state); });
    ASSERT_NE(ui.slotTexts, first);
    Click([&] { UndoBalance(state); });
    EXPECT_EQ(ui.slotTexts, first);
    // The project returns to the one the first balance wrote, not to the fixture's project.
    EXPECT_EQ(state.projectFile, home / "first/Kit.ini");
    ui.Script({Expect::Message{kNothingToUndo}});
    Click([&] { UndoBalance(state); });
    EXPECT_EQ(ui.slotTexts, first);
}

// Without a balance that changed the slots there is nothing to take back, and nothing changes.
TEST_F(UndoBalanceCommands, WithNothingToUndoItSaysSoAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    // Three ways to end up with no balance that changed the slots: never started, cancelled at the
    // first question, or failed on a missing file in SD1.
    const Case cases[] = {
        {"never balanced", [] {}},
        {"the balance cancelled",
         [&] {
             ui.Script({HowQuestion(std::nullopt)});
             Click([&] { BalanceLevels(state); });
         }},
        {"the balance failed",
         [&] {
             ui.slotTexts[Slot("SD1")] = home / "sounds/missing.wav";
             ui.Script({HowQuestion(0), FolderQuestion(Balanced(), home / "failed"),
                        Expect::Message::StartingWith("Operation failed. ", "Balance Levels")});
             Click([&] { BalanceLevels(state); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before and after `before()` so that only the undo's own messages and status are
        // checked.
        ui.messages.clear();
        c.before();
        const SlotTexts slots = ui.slotTexts;
        const std::string project = state.projectFile;
        ui.messages.clear();
        ui.statusTexts.clear();
        EXPECT_FALSE(CanUndoBalance(state));
        ui.Script({Expect::Message{kNothingToUndo}});
        Click([&] { UndoBalance(state); });
        // The nothing-to-undo message is the only effect; no status text is set.
        EXPECT_TRUE(ui.statusTexts.empty());
        EXPECT_EQ(ui.slotTexts, slots);
        EXPECT_EQ(state.projectFile, project);
    }
}

// Once the user changes a slot, or starts or opens a project (even the balanced one again), the
// undo is gone: it would throw away what they did since.
TEST_F(UndoBalanceCommands, ALaterChangeOfTheSlotsOrAnotherProjectDropsIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> change;
    };
    // Each case makes one kind of change after a balance that must end the undo: slot edits, a
    // slot removal, a new project, reopening the balanced project, or opening an image for
    // editing.
    const Case cases[] = {
        {"a slot typed into",
         [&](const std::string&) { ui.slotTexts[Slot("SD1")] = home / "sounds/kick.wav"; }},
        {"a balanced slot edited", [&](const std::string&) { ui.slotTexts[Slot("BD1")] += " "; }},
        {"a slot removed",
         [&](const std::string&) { Click([&] { RemoveSlot(state, FindSlot("Shak")); }); }},
        {"New Project", [&](const std::string&) { Click([&] { NewProject(state); }); }},
        {"the balanced project opened again",
         [&](const std::string& folder) {
             Click([&] { OpenProjectFile(state, folder + "/Kit.ini"); });
         }},
        {"an EPROM image opened for editing",
         [&](const std::string& folder) {
             // Builds an image from the balanced slots so that there is an image to open.
             ASSERT_TRUE(
                 BuildEpromImage(folder + ".bin", ui.slotTexts, state.programFolder, nullptr));
             // The folder question proposes a subfolder of `folder` named after its last part; the
             // answer `folder + "_edit"` keeps it apart from the balanced files.
             ui.Script({Expect::FileDialog{FileDialog::OpenImageForEditing, folder + ".bin"},
                        Expect::Text{
                            "Folder for the slot sounds and the project file:",
                            folder + test::Native("/") + test::FsPath(folder).filename().string(),
                            folder + "_edit"}});
             Click([&] { OpenImageForEditing(state); });
         }},
    };
    const SlotTexts original = ui.slotTexts;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        // Each case starts from the same kit, and `balanced<n>` gives it a fresh folder so no
        // overwrite confirmation comes up.
        ui.slotTexts = original;
        const std::string folder = home / ("balanced" + std::to_string(++n));
        Balance(folder);
        c.change(folder);
        const SlotTexts changed = ui.slotTexts;
        ui.messages.clear();
        EXPECT_FALSE(CanUndoBalance(state));
        ui.Script({Expect::Message{kNothingToUndo}});
        Click([&] { UndoBalance(state); });
        EXPECT_EQ(ui.slotTexts, changed);
    }
}

// What the user changed since in the project itself is theirs: the undo puts back the slots
// and leaves their encoding, their pattern and a project saved under a name of their own.
TEST_F(UndoBalanceCommands, KeepsWhatTheUserChangedSinceInTheProject) {
    const SlotTexts original = ui.slotTexts;
    state.projectFile = home / "Mine.ini";
    // The balance goes to `home/balanced` while the proposal follows the project name.
    Balance(home / "balanced", home / "sounds/Mine_balanced");
    // Switches the encoding to Nearest after the balance, then toggles step 3 of the shaker's row.
    ui.Script({Expect::Choice{"How the samples become the EPROM's codes (saved with the project):",
                              {"Original: the machine's own encoder, as every image before",
                               "Nearest level: each sample as the level nearest to it (less "
                               "noise)"},
                              0,
                              static_cast<int>(SampleEncoding::Nearest)}});
    Click([&] { ChooseEncoding(state); });
    const bool hit = state.kit.hits[Slot("Shak")][3];
    Click([&] { ToggleKitStep(state, FindSlot("Shak"), 3); });
    // These changes are made in the project, not in the slots, so the undo is still there.
    Click([&] { UndoBalance(state); });
    EXPECT_EQ(ui.slotTexts, original);
    // The slots are back, but the encoding, the kit step and the project name stay as the user
    // left them.
    EXPECT_EQ(state.encoding, SampleEncoding::Nearest);
    EXPECT_EQ(state.kit.hits[Slot("Shak")][3], !hit);
    EXPECT_EQ(state.projectFile, home / "Mine.ini");

    // Saved under another name after the balance: that project stays the one in use.
    Balance(home / "balanced2", home / "sounds/Mine_balanced");
    // Saving under `Other.ini` makes that the project; the undo restores the slots and keeps
    // `Other.ini` in use.
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "Other.ini"}});
    Click([&] { SaveProject(state); });
    Click([&] { UndoBalance(state); });
    EXPECT_EQ(ui.slotTexts, original);
    EXPECT_EQ(state.projectFile, home / "Other.ini");
}

// Settings that cannot be written end the balance with the error report after the slots took
// the balanced kit: the balance can still be taken back.
TEST_F(UndoBalanceCommands, ASettingsFileThatCannotBeWrittenStillLeavesItUndoable) {
    const SlotTexts original = ui.slotTexts;
    // The settings file is replaced by a link to `/dev/full`, where every write fails because the
    // device is full.
    std::remove(settingsFile().c_str());
    ASSERT_EQ(::symlink("/dev/full", settingsFile().c_str()), 0);
    ui.Script({HowQuestion(0), FolderQuestion(Balanced(), Balanced()),
               Expect::Error{"Unable to write to " + settingsFile(), true}});
    Click([&] { BalanceLevels(state); });
    // The slots already hold the balanced kit when the settings write fails.
    ASSERT_EQ(ui.slotTexts[Slot("BD1")], Balanced() + "/BD1.wav");
    EXPECT_TRUE(CanUndoBalance(state));
    Click([&] { UndoBalance(state); });
    EXPECT_EQ(ui.slotTexts, original);
}

// The balanced project keeps the kit's encoding: opening it must not switch the kit back to
// the default encoder.
TEST_F(BalanceCommands, TheBalancedProjectKeepsTheKitsEncoding) {
    // Both encodings are tried, each into its own folder `enc<N>`, and the kit must keep its
    // encoding after the balance and in the saved project.
    for (SampleEncoding encoding : {SampleEncoding::Nearest, SampleEncoding::Original}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        state.encoding = encoding;
        const std::string folder = home / ("enc" + std::to_string(static_cast<int>(encoding)));
        ui.messages.clear();
        // The previous round pointed BD1 at its balanced copy, so it is set back to the source.
        ui.slotTexts[Slot("BD1")] = home / "sounds/kick.wav";
        ui.Script({HowQuestion(0), FolderQuestion(Balanced(), folder), Report("All 2 sounds")});
        Click([&] { BalanceLevels(state); });
        EXPECT_EQ(state.projectFile, folder + "/Kit.ini");
        EXPECT_EQ(state.encoding, encoding);
        // Reads the encoding back from the written project file rather than from `state`.
        const Result<SampleEncoding> saved = LoadProjectEncoding(folder + "/Kit.ini");
        ASSERT_TRUE(saved);
        EXPECT_EQ(*saved, encoding);
    }
}

TEST(BalanceTarget, TypedLoudness) {
    // Spaces and a "LUFS" unit in either case are allowed, as are "+0" and an exponent ("-1e1" is
    // -10). Both ends, -60 and 0, are included, while "-60.1", "3", empty, a bare unit and "nan"
    // give no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"-14", -14.0},   {" -23.5 LUFS ", -23.5},
        {"-9lufs", -9.0}, {"0", 0.0},
        {"+0", 0.0},      {"-60", -60.0},
        {"-60.1", {}},    {"3", {}},
        {"", {}},         {"LUFS", {}},
        {"-1e1", -10.0},  {"nan", {}},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(ParseLoudnessTarget(typed), expected) << typed;
    }
}

TEST(BalanceLimit, TypedDecibels) {
    // Both ends, 0 and 12, are included, with spaces and "dB" in either case allowed. A negative,
    // "12.1", empty, a bare unit or a word gives no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"6", 6.0},   {" 4.5 dB ", 4.5}, {"3db", 3.0}, {"0", 0.0}, {"12", 12.0},
        {"12.1", {}}, {"-1", {}},        {"", {}},     {"dB", {}}, {"six", {}},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(ParseLimitDb(typed), expected) << typed;
    }
}

}  // namespace
}  // namespace brevik

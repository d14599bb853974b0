/*
 * Tests ImportDrumKit by scripting the user's answers in the order the command asks them: kit file
 * or folder, a file dialog, the kit table whose rows pick an instrument for each slot, the output
 * folder, and an overwrite confirmation when that folder already has files. The fixture writes a
 * three-instrument Hydrogen kit. It then maps that kit through ReadKitSource and MapKit, so the
 * tests know which slot and instrument each table row proposes. After Click runs the command, each
 * test checks the slot texts, the status bar, state.projectFile and the files written or left
 * alone.
 */
#include "commands/kit_import_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/eprom/slot_table.h"
#include "core/io/file_system.h"
#include "core/project/kit_import.h"
#include "core/project/project_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Expect;
using test::WriteText;

// Turns a slot key into an index for ui.slotTexts and the other per-slot arrays.
std::size_t Slot(const char* key) {
    return static_cast<std::size_t>(FindSlot(key));
}

// Option 0 leads to the kit file dialog (OpenKit) and option 1 to the folder dialog
// (OpenKitFolder), as the scripts below pair them.
const std::vector<std::string> kFromWhat = {
    "A kit file: a Hydrogen drumkit.xml or .h2drumkit, or an .sfz",
    "A folder: a Hydrogen drumkit's, or one of sound files"};

// The first question, with option 0 preselected; an answer of nullopt is a cancel, as the cancel
// test uses.
Expect::Choice FromWhat(std::optional<int> answer) {
    return {"Import a drum kit from:", kFromWhat, 0, answer};
}

// The command proposes `proposed`; a nullopt answer cancels, otherwise the answer is the folder
// used.
Expect::Text FolderQuestion(const std::string& proposed, std::optional<std::string> answer) {
    return {"Folder for the kit's sounds and its project file:", proposed, std::move(answer)};
}

// A tone of `samples` at 31250 Hz, loud enough to be balanced.
void WriteTone(const std::string& path, std::size_t samples, std::int16_t amplitude) {
    test::WavFixture wav;
    for (std::size_t i = 0; i < samples; ++i) {
        // A square wave: i/16 is even for samples 0..15, giving -amplitude, and odd for 16..31,
        // giving +amplitude, so one period is 32 samples.
        wav.samples.push_back(static_cast<std::int16_t>((i / 16) % 2 ? amplitude : -amplitude));
    }
    test::WriteWav(path, wav);
}

// A Hydrogen drumkit of a kick, a snare and a cowbell, each by its General MIDI note.
class KitImportCommands : public test::CommandTest {
  protected:
    // The sounds folder becomes InstrumentsDir, so the command proposes home/sounds/Club (out) as
    // the kit's output folder.
    void SetUp() override {
        CommandTest::SetUp();
        test::MakeFolder(kit);
        test::MakeFolder(home / "sounds");
        state.paths.InstrumentsDir = home / "sounds";
        // The three lengths differ (4000, 6000 and 1500 samples), so a written file's size shows
        // which source it came from.
        WriteTone(kit + "/kick.wav", 4000, 20000);
        WriteTone(kit + "/snare.wav", 6000, 8000);
        WriteTone(kit + "/cowbell.wav", 1500, 3000);
        // Notes 36, 38 and 56 let the mapping place each instrument by its note; the first test
        // checks the snare's basis as "note 38".
        WriteText(xml,
                  "<?xml version='1.0'?>\n<drumkit_info><name>Club</name><instrumentList>\n"
                  "<instrument><name>Kick</name><midiOutNote>36</midiOutNote>"
                  "<layer><filename>kick.wav</filename></layer></instrument>\n"
                  "<instrument><name>Snare</name><midiOutNote>38</midiOutNote>"
                  "<layer><filename>snare.wav</filename></layer></instrument>\n"
                  "<instrument><name>Cowbell</name><midiOutNote>56</midiOutNote>"
                  "<layer><filename>cowbell.wav</filename></layer></instrument>\n"
                  "</instrumentList></drumkit_info>\n");
        // The table's rows in slot order, as the core maps the kit.
        const Result<KitSource> source = ReadKitSource(xml);
        ASSERT_TRUE(source) << source.error();
        // Empty options give the default mapping the command also shows, so rowSlots[r] and
        // rowInstruments[r] are the slot and the instrument that row r starts with.
        const Result<KitMapping> mapping = MapKit(*source, {});
        ASSERT_TRUE(mapping) << mapping.error();
        for (const KitChoice& c : mapping->choices) {
            rowSlots.push_back(c.slot);
            rowInstruments.push_back(static_cast<int>(c.instrument));
        }
        // Every instrument gets a row, so later tests can rely on three rows.
        ASSERT_EQ(rowSlots.size(), 3u);
    }

    // The row showing `key`'s slot.
    std::size_t Row(const char* key) const {
        // Searches the rows for the slot of `key`. If none matches, it records a test failure and
        // returns row 0, so the test carries on.
        for (std::size_t r = 0; r < rowSlots.size(); ++r) {
            if (rowSlots[r] == FindSlot(key)) return r;
        }
        ADD_FAILURE() << "no row for " << key;
        return 0;
    }

    std::string kit = home / "Club";
    std::string xml = kit + "/drumkit.xml";
    std::string out = home / "sounds/Club";
    std::vector<int> rowSlots;
    std::vector<int> rowInstruments;  // kit index = table index: all three can be read
};

// Which slots hold a sound, by key, and what the status bar said last.
TEST_F(KitImportCommands, ATableRowChangedIsWrittenAndTheProjectOpensInTheSlots) {
    // Starts from the default choices and changes two rows: -1 leaves a slot without an
    // instrument, and 0 is the kick's index in the kit's list.
    std::vector<int> rows = rowInstruments;
    rows[Row("Cowb")] = -1;  // the cowbell slot left empty
    rows[Row("SD1")] = 0;    // the kick in the snare's slot too
    // The exchanges must come in this order: choice, file dialog, table, folder. Out has no files
    // yet, so no overwrite confirmation is scripted.
    ui.Script({FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, xml}, Expect::KitTable{rows},
               FolderQuestion(out, out)});
    Click([&] { ImportDrumKit(state); });

    // The table showed what brevik-cli kit prints, and the kit's three instruments to choose.
    ASSERT_EQ(ui.kitTables.size(), 1u);
    const KitTable& table = ui.kitTables[0];
    EXPECT_EQ(table.kitName, "Club");
    EXPECT_EQ(table.instruments, (std::vector<std::string>{"Kick", "Snare", "Cowbell"}));
    EXPECT_EQ(table.files, (std::vector<std::string>{"kick.wav", "snare.wav", "cowbell.wav"}));
    ASSERT_EQ(table.rows.size(), 3u);
    const KitTableRow& snare = table.rows[Row("SD1")];
    EXPECT_EQ(snare.file, "snare.wav");
    EXPECT_EQ(snare.basis, "note 38");
    EXPECT_EQ(snare.kept, "192 of 192");
    EXPECT_EQ(snare.gain.substr(snare.gain.size() - 3), " dB");
    EXPECT_EQ(table.leftOut, std::vector<std::string>{});
    EXPECT_EQ(table.emptySlots.size(), 21u);
    EXPECT_NE(table.balance.find("LUFS"), std::string::npos) << table.balance;

    // Written as the rows were left: the kick twice, the cowbell nowhere.
    const std::string project = out + "/Club.ini";
    // Two sounds counts the slots written: the kick into BD1 and again into SD1, with the cowbell
    // left out.
    EXPECT_EQ(ui.StatusText(), "Imported 2 sounds of Club: " + project);
    EXPECT_EQ(state.projectFile, project);
    // Each written file is named after its slot key inside the chosen folder.
    EXPECT_EQ(ui.slotTexts[Slot("BD1")], out + "/BD1.wav");
    EXPECT_EQ(ui.slotTexts[Slot("SD1")], out + "/SD1.wav");
    EXPECT_EQ(ui.slotTexts[Slot("Cowb")], "");
    EXPECT_EQ(KindOf(out + "/Cowb.wav"), FileKind::Missing);
    // The snare's slot holds the kick: as long as the kick.
    EXPECT_EQ(test::ReadBytes(out + "/SD1.wav").size(), 44u + 2 * 4000);
    EXPECT_EQ(test::ReadBytes(out + "/BD1.wav"), test::ReadBytes(out + "/SD1.wav"));
}

// Whistle has no slot by note or name, so the table has only two rows, answered {0, 1}, and
// whistle is listed as left out.
TEST_F(KitImportCommands, AFolderOfSoundsIsChosenAsAFolder) {
    test::MakeFolder(home / "loose");
    WriteTone(home / "loose/kick.wav", 3000, 20000);
    WriteTone(home / "loose/snare.wav", 3000, 9000);
    WriteTone(home / "loose/whistle.wav", 3000, 9000);  // no slot's kind
    ui.Script({FromWhat(1), Expect::FileDialog{FileDialog::OpenKitFolder, home / "loose"},
               Expect::KitTable{std::vector<int>{0, 1}},
               FolderQuestion(home / "sounds/loose", home / "sounds/loose")});
    Click([&] { ImportDrumKit(state); });
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    // Option 1 opened a folder dialog rather than a file dialog.
    EXPECT_TRUE(ui.fileDialogs[0].folder);
    ASSERT_EQ(ui.kitTables.size(), 1u);
    ASSERT_EQ(ui.kitTables[0].leftOut.size(), 1u);
    EXPECT_TRUE(ui.kitTables[0].leftOut[0].ends_with(
        ": neither its note nor its name leads to a slot (pick it for a slot above)"))
        << ui.kitTables[0].leftOut[0];
    // The folder dialog starts in InstrumentsDir.
    EXPECT_EQ(ui.fileDialogs[0].initialDir, home / "sounds");
    // The proposed output folder is InstrumentsDir joined with the source folder's name (loose).
    EXPECT_EQ(ui.slotTexts[Slot("BD1")], home / "sounds/loose/BD1.wav");
    EXPECT_EQ(ui.slotTexts[Slot("SD1")], home / "sounds/loose/SD1.wav");
}

// A kit that cannot be read says so naming the file, and nothing is written or changed.
TEST_F(KitImportCommands, ARefusedKitSaysSoNamingTheFileAndChangesNothing) {
    // An XML file cut off in the middle, so it cannot be read.
    WriteText(home / "broken.xml", "<drumkit_info><name>oops");
    // An sfz whose sample path climbs out of the kit's folder with '..'.
    WriteText(home / "up.sfz", "<region> sample=../secret.wav key=36\n");
    struct Case {
        std::string path;
        std::string message;
    };
    // The messages are matched only by their start, so the parser's detail after "is not XML: " is
    // not fixed by the test.
    const Case cases[] = {
        {home / "broken.xml", "Operation failed. " + (home / "broken.xml") + " is not XML: "},
        {home / "up.sfz", "Operation failed. " + (home / "up.sfz") +
                              ": sample ../secret.wav goes through '..': refused"},
    };
    // A slot text the import would replace if it wrote any slot.
    ui.slotTexts[Slot("BD1")] = "mine.wav";
    for (const Case& c : cases) {
        ui.Script(
            {FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, c.path},
             Expect::Message::StartingWith(c.message, "Import Kit", Buttons::Ok, Icon::Warning)});
        Click([&] { ImportDrumKit(state); });
        EXPECT_EQ(ui.slotTexts[Slot("BD1")], "mine.wav") << c.path;
        EXPECT_EQ(state.projectFile, "") << c.path;
    }
    // Neither refused kit reached the table, and the status bar was never set.
    EXPECT_TRUE(ui.kitTables.empty());
    EXPECT_EQ(ui.StatusText(), "");
}

// Cancel at any step leaves the slots, the project and the folder as they were; a folder's
// files are replaced only after the user said so.
TEST_F(KitImportCommands, CancelAtEachStepChangesNothing) {
    // An existing project in out makes the command ask for confirmation before it replaces
    // anything there.
    test::MakeFolder(out);
    WriteText(out + "/Club.ini", "theirs");
    // Each case goes one step further than the one before and cancels there. The last case reaches
    // the overwrite confirmation and answers Cancel.
    const std::vector<std::vector<test::Exchange>> cases = {
        {FromWhat(std::nullopt)},
        {FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, std::nullopt}},
        {FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, xml}, Expect::KitTable{std::nullopt}},
        {FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, xml},
         Expect::KitTable{rowInstruments}, FolderQuestion(out, std::nullopt)},
        {FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, xml},
         Expect::KitTable{rowInstruments}, FolderQuestion(out, out),
         Expect::Message::StartingWith(out + "/", "Confirm Overwrite", Buttons::OkCancel,
                                       Icon::Warning, Answer::Cancel)},
    };
    ui.slotTexts[Slot("BD1")] = "mine.wav";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ui.Script(cases[i]);
        Click([&] { ImportDrumKit(state); });
        // `<< i` names the failing case by its step.
        EXPECT_EQ(ui.slotTexts[Slot("BD1")], "mine.wav") << i;
        EXPECT_EQ(state.projectFile, "") << i;
        EXPECT_EQ(test::ReadText(out + "/Club.ini"), "theirs") << i;
        // No BD1.wav even after the folder was chosen, so nothing is written before the
        // confirmation is answered.
        EXPECT_EQ(KindOf(out + "/BD1.wav"), FileKind::Missing) << i;
    }
    EXPECT_EQ(ui.StatusText(), "");

    // Said OK, the files are replaced.
    ui.Script({FromWhat(0), Expect::FileDialog{FileDialog::OpenKit, xml},
               Expect::KitTable{rowInstruments}, FolderQuestion(out, out),
               Expect::Message::StartingWith(out + "/", "Confirm Overwrite", Buttons::OkCancel,
                                             Icon::Warning, Answer::Ok)});
    // The same answers with Ok replace the old project and fill the slots.
    Click([&] { ImportDrumKit(state); });
    EXPECT_EQ(ui.slotTexts[Slot("BD1")], out + "/BD1.wav");
    EXPECT_NE(test::ReadText(out + "/Club.ini"), "theirs");
}

}  // namespace
}  // namespace brevik

/*
 * Tests how drum slots, MIDI drum note numbers and instrument names lead to each other. Each test
 * walks a table of cases through one lookup and compares slot keys rather than indices, through
 * KeyOf, so a failure prints a readable key. A lookup that finds nothing gives a negative slot,
 * which KeyOf shows as "(none)". The tests need no files or setup and can run in any order.
 */
#include "core/eprom/drum_notes.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "core/eprom/slot_table.h"

namespace brevik {
namespace {

// A negative slot becomes "(none)", so a failed lookup matches the "(none)" expectation. A
// non-negative slot indexes SlotTable unchecked, so it must be below SlotCount.
std::string_view KeyOf(int slot) {
    return slot < 0 ? std::string_view("(none)") : SlotTable[static_cast<std::size_t>(slot)].Key;
}

TEST(DrumNotes, EverySlotIsWrittenAsItsOwnNoteAndThatNoteLeadsBack) {
    std::set<int> notes;
    // Checks the round trip for every slot: its note lies in 0..127, belongs to no other slot, and
    // leads back to the same slot.
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int note = DrumNoteOfSlot(slot);
        ASSERT_GE(note, 0) << KeyOf(slot);
        ASSERT_LE(note, 127) << KeyOf(slot);
        // std::set::insert reports false in .second for a note already taken, so the second of two
        // slots that share a note fails here.
        EXPECT_TRUE(notes.insert(note).second) << KeyOf(slot) << " shares note " << note;
        EXPECT_EQ(SlotOfDrumNote(note), slot) << KeyOf(slot) << " note " << note;
    }
}

TEST(DrumNotes, GeneralMidiDrumNotesLeadToTheirSlots) {
    struct Case {
        int note;
        std::string_view key;
    };
    // Several notes may lead to one slot, e.g. 42 and 44 both to HHCL. 72, 0 and 127 are valid
    // notes with no slot; -1 and 300 lie outside 0..127 and also give none.
    const Case cases[] = {
        {36, "BD1"},
        {35, "BD2"},
        {38, "SD1"},
        {40, "SD2"},
        {37, "SD3"},
        {42, "HHCL"},
        {44, "HHCL"},
        {46, "HHOP"},
        {49, "Crs1"},
        {57, "Crs2"},
        {51, "Rid1"},
        {59, "Rid2"},
        {52, "Chna"},
        {39, "Clps"},
        {56, "Cowb"},
        {54, "Tamb"},
        {75, "Clvs"},
        {62, "Cong"},
        {64, "Cong"},
        {65, "Timb"},
        {66, "Timb"},
        {67, "Agog"},
        {68, "Agog"},
        {69, "Shak"},
        {70, "Shak"},
        {50, "TomH"},
        {48, "TomH"},
        {47, "TomM"},
        {45, "TomM"},
        {43, "TomL"},
        {41, "TomL"},
        // No slot: a whistle, a note out of the drum range, nonsense.
        {72, "(none)"},
        {0, "(none)"},
        {127, "(none)"},
        {-1, "(none)"},
        {300, "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyOf(SlotOfDrumNote(c.note)), c.key) << c.note;
}

TEST(DrumNotes, InstrumentNamesInAnySpellingLeadToTheirSlots) {
    struct Case {
        std::string_view name;
        std::string_view key;
    };
    // The cases expect matching to ignore case and separators (space, dash, underscore, dot, camel
    // case), so "hiHatClosed" and "HH.open" both match. "Hitom" gives no slot because it is not
    // split into words.
    const Case cases[] = {
        {"Kick", "BD1"},        {"kick_02", "BD1"},      {"Bass Drum", "BD1"},
        {"BD2", "BD2"},  // a slot's own key names that slot
        {"hhop", "HHOP"},       {"Snare", "SD1"},        {"SD", "SD1"},
        {"Snare Rim", "SD3"},   {"side-stick", "SD3"},   {"Hat Closed", "HHCL"},
        {"closed hat", "HHCL"}, {"hiHatClosed", "HHCL"}, {"Hi-Hat", "HHCL"},
        {"Pedal HH", "HHCL"},   {"Open Hat", "HHOP"},    {"HH.open", "HHOP"},
        {"OHH", "HHOP"},        {"Tom Hi", "TomH"},      {"TomHigh", "TomH"},
        {"tom-mid", "TomM"},    {"Tom", "TomM"},         {"Tom Lo", "TomL"},
        {"Floor Tom", "TomL"},  {"Crash", "Crs1"},       {"Splash", "Crs2"},
        {"Ride", "Rid1"},       {"Ride Bell", "Rid2"},   {"China", "Chna"},
        {"Clap", "Clps"},       {"HandClaps", "Clps"},   {"Cowbell", "Cowb"},
        {"Tambourine", "Tamb"}, {"Shaker", "Shak"},      {"Maracas", "Shak"},
        {"Agogo Lo", "Agog"},   {"Conga High", "Cong"},  {"Timbales", "Timb"},
        {"Claves", "Clvs"},     {"", "(none)"},          {"Vibraslap", "(none)"},
        {"Hitom", "(none)"},  // one word we do not split guessing
        {"__", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyOf(SlotOfInstrumentName(c.name)), c.key) << c.name;
}

// Names as real kits give them: a TR-808 kit's "Cymbal", a sample pack's "808 CH" and its
// folders of "Kicks/01.wav".
TEST(DrumNotes, SamplePackAndDrumMachineNamesLeadToTheirSlots) {
    struct Case {
        std::string_view name;
        std::string_view key;
    };
    // A name like "Kicks/01" leads to a slot through its folder part, since "01" alone names
    // nothing.
    const Case cases[] = {
        {"808 CH", "HHCL"},
        {"808 OH", "HHOP"},
        {"Cymbal", "Crs1"},
        {"KD_01", "BD1"},
        {"SN 2", "SD1"},
        {"Finger Snap", "Clps"},
        {"Wood Block", "Clvs"},
        {"Bongo Hi", "Cong"},
        {"Kicks/01", "BD1"},
        {"Snares/Tight", "SD1"},
        {"Cymbals/18 inch", "Crs1"},
        {"Rides/Jazz", "Rid1"},
        {"Shakers/egg", "Shak"},
        {"Chimes", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyOf(SlotOfInstrumentName(c.name)), c.key) << c.name;
}

// Every rule leads to a slot that exists: a mistyped key would send a kit's sounds nowhere.
TEST(DrumNotes, EveryNameRuleLeadsToASlot) {
    // A non-negative FindSlot result shows that the rule's key names a real slot. A rule with no
    // words could never match any name.
    for (const DrumNameRule& rule : DrumNameRules()) {
        EXPECT_GE(FindSlot(rule.key), 0) << rule.key;
        EXPECT_FALSE(rule.words.empty()) << rule.key;
    }
}

TEST(DrumNotes, SlotsOfTheSameKindStartWithTheSlotItself) {
    struct Case {
        std::string_view key;
        std::vector<std::string_view> kind;
    };
    const Case cases[] = {
        {"BD1", {"BD1", "BD2", "BD3"}},
        {"BD3", {"BD3", "BD1", "BD2"}},
        {"SD2", {"SD2", "SD1", "SD3"}},
        {"TomL", {"TomL", "TomH", "TomM"}},
        {"Crs2", {"Crs2", "Crs1"}},
        {"HHOP", {"HHOP"}},
        {"Cowb", {"Cowb"}},
    };
    // Compared as whole vectors, so the order counts: the slot itself comes first, then the rest
    // of its kind, e.g. BD3 gives BD3, BD1, BD2.
    for (const Case& c : cases) {
        std::vector<std::string_view> got;
        for (int slot : SlotsOfTheSameKind(FindSlot(c.key))) got.push_back(KeyOf(slot));
        EXPECT_EQ(got, c.kind) << c.key;
    }
    // No slot (-1) has no kind, so the list is empty.
    EXPECT_TRUE(SlotsOfTheSameKind(-1).empty());
}

}  // namespace
}  // namespace brevik

#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace brevik {

// How the 24 slots meet the rest of the drum world: General MIDI drum notes (MIDI files, SFZ
// and Hydrogen kits, a sampler playing an exported kit) and instrument names ("Kick 2",
// "hh_open", "TomLow"). One table for every reader and writer, so a kit or a pattern that goes
// out through it comes back in to the same slots.

struct DrumNote {
    int note;               // MIDI note number on the drum channel
    std::string_view key;   // slot key, as in SlotTable
    std::string_view name;  // what the note is called in General MIDI
};

// Every note that leads to a slot, in note order. A slot may have several (38 and 40 are both
// snares); notes not listed lead to none.
std::span<const DrumNote> DrumNotes();

// Index into SlotTable of the slot a note plays, or -1.
int SlotOfDrumNote(int note);

// The one note each slot is written as (an exported kit's key, a pattern's note in a MIDI
// file). No two slots share one, and SlotOfDrumNote leads back to the slot.
int DrumNoteOfSlot(int slot);

// What General MIDI calls a drum note, also one that leads to no slot ("Long Whistle"), or ""
// for a note it names not.
std::string_view DrumNoteName(int note);

// The slot an instrument name suggests, or -1. Letter case, separators (space, _, -, ., digits)
// and camel case are ignored: "Kick", "BD_1", "hiHatClosed", "Tom-Lo" all match.
int SlotOfInstrumentName(std::string_view name);

// How a name leads to a slot: one of `words`, or the two words of `pair` in a row, and where
// `with` is given one of those too ("open" for an open hat). The rules are tried in order and
// the first that matches decides.
struct DrumNameRule {
    std::string_view key;  // slot key
    std::span<const std::string_view> words;
    std::span<const std::string_view> with = {};
    std::string_view pair[2] = {};
};
std::span<const DrumNameRule> DrumNameRules();

// The slots that hold the same kind of sound as this one, in order of preference, itself first
// (BD1, BD2, BD3 for any kick): where a kit has more kicks than the first slot, the next kick
// goes to the next free one.
std::span<const int> SlotsOfTheSameKind(int slot);

}  // namespace brevik

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/io/midi_file.h"
#include "core/status.h"

namespace brevik {

// Drum patterns to and from Standard MIDI Files. Notes on the General MIDI drum channel lead to
// slots through the one table of drum notes (SlotOfDrumNote, DrumNoteOfSlot); notes on other
// channels are the melody's and are left out.

// How a pattern is written: 96 ticks a quarter note, so a sixteenth is 24; each hit a note of a
// thirty-second, velocity 100.
inline constexpr int kPatternTicksPerQuarter = 96;
inline constexpr int kPatternNoteTicks = 12;
inline constexpr int kPatternNoteVelocity = 100;

// A drum note that plays no slot, and how often the file has it.
struct MidiNoteCount {
    int note = 0;
    std::uint64_t count = 0;
    bool operator==(const MidiNoteCount&) const = default;
};

// What a MIDI file plays through the kit.
struct MidiHits {
    KitHits hits;  // each note-on on the drum channel that plays a slot, at its exact time
    std::vector<MidiNoteCount> withoutSlot;  // in note order
    std::uint64_t otherChannels = 0;         // note-ons on other channels, left out
    double bpm = 120;                        // the tempo it starts at
    std::size_t tempoChanges = 0;            // later changes to another tempo
};

// The file's hits at their exact times: sample = floor(seconds * 31250), seconds from the file's
// tempo map, or with `tempo` (BPM, not 0) every tick timed at that tempo. A file whose tempo is
// a whole BPM as near as microseconds per beat can tell it is timed at that BPM exactly, so a
// hit on a sixteenth lands where StepStart puts it. The hits last to the file's end of track.
// Fails (without naming the file) when no note plays a slot, or the file lasts longer than
// kMostRenderedSamples.
Result<MidiHits> HitsOfMidi(const MidiFile& file, int tempo = 0);

// "3 notes without a slot: 72 (Long Whistle) ×2, 81 (Open Triangle)"; "" for none.
std::string NotesWithoutSlotText(const std::vector<MidiNoteCount>& notes);

// The pattern played `bars` times as a MIDI file a sequencer plays: format 0, the tempo, one
// note per hit on the drum channel (DrumNoteOfSlot), the end of track where the last bar ends.
// Fails as HitsOfPattern does.
Result<MidiFile> MidiOfPattern(const KitPattern& pattern, int tempo, int bars);

// A MIDI file brought into a grid of sixteenth notes.
struct MidiPattern {
    // A line per slot with a hit, in slot order, as long as the file (at most mostSteps); the
    // tempo the file starts at, as a whole BPM from 30 to 300.
    KitPattern pattern;
    std::uint64_t placed = 0;  // hits in the grid
    std::uint64_t moved = 0;   // of those, the ones not on a sixteenth in the file
    std::vector<MidiNoteCount> withoutSlot;
    std::uint64_t beyond = 0;   // dropped: past the grid's last step
    std::uint64_t doubled = 0;  // dropped: a second hit of one slot on one step
    std::uint64_t otherChannels = 0;
    std::size_t tempoChanges = 0;
};

// Each hit to its nearest sixteenth (a hit rounded onto the end of the file is the next loop's
// first step). Fails for a file with no note on the drum channel.
Result<MidiPattern> PatternOfMidi(const MidiFile& file, int mostSteps);

}  // namespace brevik

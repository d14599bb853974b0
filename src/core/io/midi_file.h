#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// Standard MIDI Files, format 0 and 1, as far as a drum groove needs them: notes, tempo and
// where each track ends. Everything else a file holds (controllers, sysex, text, time
// signatures) is read past. Timing in SMPTE frames is refused: a groove is counted in beats.

// No groove comes near this: a file of more is refused before it is read whole.
inline constexpr std::uint64_t kMostMidiFileBytes = 4 << 20;
// Nor has one this many events; each costs memory however few bytes it takes in the file.
inline constexpr std::size_t kMostMidiEvents = 1 << 20;
// The General MIDI drum channel: "channel 10" to a musician, 9 counted from 0.
inline constexpr int kDrumChannel = 9;
// MIDI's own tempo when a file sets none: 120 BPM.
inline constexpr std::uint32_t kDefaultMidiTempo = 500000;

enum class MidiEventKind { NoteOn, NoteOff, Tempo };

struct MidiEvent {
    std::uint64_t tick = 0;  // from the start of the file
    MidiEventKind kind = MidiEventKind::NoteOn;
    int channel = 0;  // 0 to 15
    int note = 0;
    int velocity = 0;         // a note-on of velocity 0 is read as a note-off
    std::uint32_t tempo = 0;  // microseconds per quarter note, for a tempo event
    bool operator==(const MidiEvent&) const = default;
};

struct MidiFile {
    int format = 0;  // 0 or 1
    int ticksPerQuarter = 96;
    std::size_t tracks = 1;
    // Every track's events merged: by tick, then by track, then in the order the track has them.
    std::vector<MidiEvent> events;
    std::uint64_t endTick = 0;  // the last end of track
};

// Reads a Standard MIDI File. A failure names the source and says what is wrong: no MThd, a
// chunk running past the end, a track without its end, SMPTE timing, format 2, more than
// kMostMidiFileBytes bytes or kMostMidiEvents events.
Result<MidiFile> ReadMidi(ByteSource& source);
Result<MidiFile> ReadMidiFile(const std::string& path);

// True for a file to read as MIDI: its name ends in .mid, .midi or .smf (any case), or it is a
// regular file that begins as a MIDI file does, with "MThd" (a pipe is not read ahead).
bool IsMidiFile(const std::string& path);

// The file as format 0: one track with every event in order, ending at endTick (at the last
// event when that is later).
std::vector<std::uint8_t> MidiFileBytes(const MidiFile& file);
// Writes those bytes atomically, never over one of `inputs`. Fails with a message naming the file.
Status WriteMidiFile(const std::string& path, const MidiFile& file, const InputPaths& inputs,
                     Placement placement = {});

}  // namespace brevik

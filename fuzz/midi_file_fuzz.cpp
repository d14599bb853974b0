// A MIDI file is anyone's: render plays it and the Kit Audition opens it into its grid.
#include <cstdlib>

#include "core/eprom/midi_pattern.h"
#include "core/io/byte_source.h"
#include "core/io/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    MemorySource source({data, size}, "groove.mid");
    const Result<MidiFile> file = ReadMidi(source);
    if (!file) {
        if (file.error().empty()) std::abort();  // every refusal says why
        return 0;
    }
    for (std::size_t i = 0; i < file->events.size(); ++i) {
        if (file->events[i].tick > file->endTick) std::abort();
        if (i > 0 && file->events[i].tick < file->events[i - 1].tick) std::abort();
    }
    // Written out and read back, it holds the same events to the same end.
    const std::vector<std::uint8_t> bytes = MidiFileBytes(*file);
    if (bytes.size() <= kMostMidiFileBytes) {
        MemorySource written(bytes, "written.mid");
        const Result<MidiFile> back = ReadMidi(written);
        if (!back || back->events != file->events || back->endTick != file->endTick ||
            back->ticksPerQuarter != file->ticksPerQuarter) {
            std::abort();
        }
    }
    // Into the kit: hits in order, none past the end; into the grid: every drum note told.
    if (const Result<MidiHits> hits = HitsOfMidi(*file); hits) {
        std::uint64_t last = 0;
        for (const TimedHit& h : hits->hits.hits) {
            if (h.at < last || h.at > hits->hits.length || h.slot < 0 || h.slot >= SlotCount) {
                std::abort();
            }
            last = h.at;
        }
    }
    if (const Result<MidiPattern> grid = PatternOfMidi(*file, 64); grid) {
        std::uint64_t drums = 0;
        for (const MidiEvent& e : file->events) {
            drums += e.kind == MidiEventKind::NoteOn && e.channel == kDrumChannel;
        }
        std::uint64_t told = grid->placed + grid->beyond + grid->doubled;
        for (const MidiNoteCount& n : grid->withoutSlot) told += n.count;
        if (told != drums || grid->pattern.Length() > 64) std::abort();
    }
    return 0;
}

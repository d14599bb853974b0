#include "core/eprom/midi_pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "core/audio/wav_header.h"
#include "core/eprom/drum_notes.h"
#include "core/eprom/slot_table.h"

namespace brevik {

namespace {

constexpr std::uint64_t kMicrosecondsAMinute = 60'000'000;

// The whole BPM a tempo in microseconds per beat stands for, when it is one: the nearest whole
// microsecond to it (a writer that rounds) or within one below (a writer that cuts).
std::optional<std::uint64_t> WholeBpm(std::uint32_t tempo) {
    const std::uint64_t bpm = (kMicrosecondsAMinute + tempo / 2) / tempo;
    if (bpm == 0) return std::nullopt;
    const std::uint64_t product = std::uint64_t{tempo} * bpm;
    const std::uint64_t off = product > kMicrosecondsAMinute ? product - kMicrosecondsAMinute
                                                             : kMicrosecondsAMinute - product;
    if (off < bpm) return bpm;
    return std::nullopt;
}

// Where each tick of a file sounds, in samples at 31250 Hz.
class MidiClock {
  public:
    MidiClock(const MidiFile& file, int tempo) : ticksPerQuarter_(file.ticksPerQuarter) {
        if (tempo > 0) {
            bpm_ = static_cast<std::uint64_t>(tempo);
            firstBpm_ = tempo;
            return;
        }
        // The tempo map: MIDI's 120 BPM until the file sets one.
        segments_.push_back({0, kDefaultMidiTempo, 0});
        for (const MidiEvent& e : file.events) {
            // A tempo of 0 would stop time; the reader never gives one.
            if (e.kind != MidiEventKind::Tempo || e.tempo == 0) continue;
            Segment& last = segments_.back();
            if (e.tempo == last.tempo) continue;
            if (e.tick == last.tick) {
                last.tempo = e.tempo;
                // Two changes on one tick: only the last one holds, and it may undo the change.
                if (segments_.size() > 1 && segments_[segments_.size() - 2].tempo == e.tempo) {
                    segments_.pop_back();
                }
                continue;
            }
            segments_.push_back({e.tick, e.tempo, 0});
        }
        changes_ = segments_.size() - 1;
        firstBpm_ = static_cast<double>(kMicrosecondsAMinute) / segments_.front().tempo;
        // One tempo throughout: a whole BPM is taken as exact, as the grid times it.
        if (segments_.size() == 1) {
            if (const std::optional<std::uint64_t> bpm = WholeBpm(segments_.front().tempo)) {
                bpm_ = *bpm;
                firstBpm_ = static_cast<double>(*bpm);
                return;
            }
        }
        // Each segment's start in tick-microseconds: samples = that / (32 * ticks a beat), as
        // a microsecond is 31250 / 1e6 = 1/32 of a sample.
        for (std::size_t i = 1; i < segments_.size(); ++i) {
            const Segment& before = segments_[i - 1];
            const std::optional<std::uint64_t> start =
                Advance(before.start, segments_[i].tick - before.tick, before.tempo);
            if (!start) {
                segments_.resize(i);  // later changes lie beyond any rendering
                break;
            }
            segments_[i].start = *start;
        }
    }

    // The sample a tick sounds at; none beyond kMostRenderedSamples.
    std::optional<std::uint64_t> Sample(std::uint64_t tick) const {
        const auto quarter = static_cast<std::uint64_t>(ticksPerQuarter_);
        std::uint64_t sample = 0;
        if (bpm_) {
            // seconds = tick * 60 / (bpm * ticks a beat); samples = seconds * 31250.
            if (tick > std::numeric_limits<std::uint64_t>::max() / 1'875'000) return std::nullopt;
            sample = tick * 1'875'000 / (bpm_ * quarter);
        } else {
            auto after =
                std::upper_bound(segments_.begin(), segments_.end(), tick,
                                 [](std::uint64_t t, const Segment& s) { return t < s.tick; });
            const Segment& s = *(after - 1);
            const std::optional<std::uint64_t> at = Advance(s.start, tick - s.tick, s.tempo);
            if (!at) return std::nullopt;
            sample = *at / (32 * quarter);
        }
        if (sample > kMostRenderedSamples) return std::nullopt;
        return sample;
    }

    double FirstBpm() const { return firstBpm_; }
    std::size_t Changes() const { return changes_; }

  private:
    struct Segment {
        std::uint64_t tick;
        std::uint32_t tempo;  // microseconds per beat
        std::uint64_t start;  // tick-microseconds before it
    };

    // start + ticks * tempo, none past the longest rendering (and so long before an overflow).
    std::optional<std::uint64_t> Advance(std::uint64_t start, std::uint64_t ticks,
                                         std::uint32_t tempo) const {
        const std::uint64_t limit =
            (kMostRenderedSamples + 1) * 32 * static_cast<std::uint64_t>(ticksPerQuarter_);
        if (start > limit || ticks > (limit - start) / tempo) return std::nullopt;
        return start + ticks * tempo;
    }

    int ticksPerQuarter_;
    std::uint64_t bpm_ = 0;  // every tick at this whole BPM; 0: the tempo map
    std::vector<Segment> segments_;
    std::size_t changes_ = 0;
    double firstBpm_ = 120;
};

// The file's drum notes sorted out: those that play a slot, those that play none (by note),
// and the note-ons of other channels.
struct DrumNotesOf {
    std::vector<const MidiEvent*> played;  // in the file's order
    std::map<int, std::uint64_t> withoutSlot;
    std::uint64_t otherChannels = 0;
    std::uint64_t onDrumChannel = 0;
};

DrumNotesOf SortNotes(const MidiFile& file) {
    DrumNotesOf notes;
    for (const MidiEvent& e : file.events) {
        if (e.kind != MidiEventKind::NoteOn) continue;
        if (e.channel != kDrumChannel) {
            ++notes.otherChannels;
            continue;
        }
        ++notes.onDrumChannel;
        if (SlotOfDrumNote(e.note) < 0) {
            ++notes.withoutSlot[e.note];
        } else {
            notes.played.push_back(&e);
        }
    }
    return notes;
}

std::vector<MidiNoteCount> CountList(const std::map<int, std::uint64_t>& counts) {
    std::vector<MidiNoteCount> list;
    for (const auto& [note, count] : counts) list.push_back({note, count});
    return list;
}

std::string NoDrumNotes(const DrumNotesOf& notes) {
    std::string text = "it has no note on channel 10, the General MIDI drum channel";
    if (notes.otherChannels > 0) {
        text += " (" + std::to_string(notes.otherChannels) +
                (notes.otherChannels == 1 ? " note" : " notes") + " on other channels)";
    }
    return text;
}

}  // namespace

Result<MidiHits> HitsOfMidi(const MidiFile& file, int tempo) {
    if (file.ticksPerQuarter <= 0) return Failure("it counts no ticks per quarter note");
    const DrumNotesOf notes = SortNotes(file);
    if (notes.onDrumChannel == 0) return Failure(NoDrumNotes(notes));
    MidiHits result;
    result.withoutSlot = CountList(notes.withoutSlot);
    result.otherChannels = notes.otherChannels;
    if (notes.played.empty()) {
        return Failure("none of its notes plays a slot: " +
                       NotesWithoutSlotText(result.withoutSlot));
    }
    const MidiClock clock(file, tempo);
    result.bpm = clock.FirstBpm();
    result.tempoChanges = clock.Changes();
    const std::string tooLong = "it lasts longer than any rendering (" +
                                std::to_string(kMostRenderedSamples / kSlotSampleRate) +
                                " seconds)";
    for (const MidiEvent* e : notes.played) {
        const std::optional<std::uint64_t> at = clock.Sample(e->tick);
        if (!at) return Failure(tooLong);
        result.hits.hits.push_back({*at, SlotOfDrumNote(e->note)});
    }
    const std::optional<std::uint64_t> end = clock.Sample(file.endTick);
    if (!end) return Failure(tooLong);
    result.hits.length = *end;
    return result;
}

std::string NotesWithoutSlotText(const std::vector<MidiNoteCount>& notes) {
    std::uint64_t total = 0;
    std::string list;
    for (const MidiNoteCount& n : notes) {
        total += n.count;
        list += (list.empty() ? "" : ", ") + std::to_string(n.note);
        const std::string_view name = DrumNoteName(n.note);
        if (!name.empty()) list += " (" + std::string(name) + ")";
        if (n.count > 1) list += " \u00D7" + std::to_string(n.count);
    }
    if (total == 0) return "";
    return std::to_string(total) + (total == 1 ? " note" : " notes") + " without a slot: " + list;
}

Result<MidiFile> MidiOfPattern(const KitPattern& pattern, int tempo, int bars) {
    // The same checks as a rendering, so that every file written renders.
    const Result<KitHits> checked = HitsOfPattern(pattern, tempo, bars);
    if (!checked) return checked.status();
    constexpr std::uint64_t kStepTicks = kPatternTicksPerQuarter / 4;
    const std::uint64_t length = pattern.Length();
    const std::uint64_t steps = length * static_cast<std::uint64_t>(bars);
    MidiFile file;
    file.format = 0;
    file.ticksPerQuarter = kPatternTicksPerQuarter;
    MidiEvent tempoEvent;
    tempoEvent.kind = MidiEventKind::Tempo;
    // The nearest microsecond: read back as the same whole BPM.
    tempoEvent.tempo =
        static_cast<std::uint32_t>((kMicrosecondsAMinute + static_cast<std::uint64_t>(tempo) / 2) /
                                   static_cast<std::uint64_t>(tempo));
    file.events.push_back(tempoEvent);
    for (std::uint64_t step = 0; step < steps; ++step) {
        const std::uint64_t inPattern = step % length;
        for (const PatternLine& line : pattern.lines) {
            if (inPattern >= line.steps.size() || !line.steps[inPattern]) continue;
            MidiEvent note;
            note.tick = step * kStepTicks;
            note.channel = kDrumChannel;
            note.note = DrumNoteOfSlot(line.slot);
            note.velocity = kPatternNoteVelocity;
            file.events.push_back(note);
            note.tick += kPatternNoteTicks;
            note.kind = MidiEventKind::NoteOff;
            note.velocity = 0;
            file.events.push_back(note);
        }
    }
    // Each step's note-offs fall between steps: ordered by tick, the hits of a step keep their
    // line order.
    std::stable_sort(file.events.begin(), file.events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    file.endTick = steps * kStepTicks;
    return file;
}

Result<MidiPattern> PatternOfMidi(const MidiFile& file, int mostSteps) {
    if (file.ticksPerQuarter <= 0) return Failure("it counts no ticks per quarter note");
    const DrumNotesOf notes = SortNotes(file);
    if (notes.onDrumChannel == 0) return Failure(NoDrumNotes(notes));
    MidiPattern result;
    result.withoutSlot = CountList(notes.withoutSlot);
    result.otherChannels = notes.otherChannels;
    const MidiClock clock(file, 0);
    result.tempoChanges = clock.Changes();
    result.pattern.tempo =
        std::clamp(static_cast<int>(std::lround(clock.FirstBpm())), kLowestTempo, kHighestTempo);

    // Sixteenths are a quarter's ticks times four over four: kept whole by counting in quarters
    // of ticks.
    const auto quarter = static_cast<std::uint64_t>(file.ticksPerQuarter);
    const std::uint64_t fileSteps =
        std::max<std::uint64_t>(1, (file.endTick * 4 + quarter - 1) / quarter);
    const auto most = static_cast<std::uint64_t>(std::max(1, mostSteps));
    const std::uint64_t length = std::min(fileSteps, most);
    std::vector<std::vector<bool>> rows(SlotCount);
    for (const MidiEvent* e : notes.played) {
        const std::uint64_t quarters = e->tick * 4;
        std::uint64_t step = (quarters + quarter / 2) / quarter;  // the nearest, halves later
        const bool onStep = quarters % quarter == 0;
        if (step >= fileSteps) step -= fileSteps;  // rounded onto the next loop's first step
        if (step >= most) {
            ++result.beyond;
            continue;
        }
        std::vector<bool>& row = rows[static_cast<std::size_t>(SlotOfDrumNote(e->note))];
        row.resize(static_cast<std::size_t>(length), false);
        if (row[step]) {
            ++result.doubled;
            continue;
        }
        row[step] = true;
        ++result.placed;
        result.moved += onStep ? 0 : 1;
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        std::vector<bool>& row = rows[static_cast<std::size_t>(slot)];
        if (row.empty()) continue;
        result.pattern.lines.push_back({slot, std::move(row)});
    }
    return result;
}

}  // namespace brevik

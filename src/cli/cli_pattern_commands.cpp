// pattern-to-midi, and render's reading of a MIDI file: patterns in and out as Standard MIDI
// Files.
#include "cli/cli_pattern_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "cli/cli_command_list.h"
#include "cli/cli_report.h"
#include "core/audio/wav_header.h"
#include "core/eprom/drum_notes.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/midi_pattern.h"
#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/folder_write.h"
#include "core/io/midi_file.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

using enum CliOption;

// "120 BPM", "99.98 BPM": a file's tempo need not be whole.
std::string BpmText(double bpm) {
    // A tolerance of 0.005 shows near-whole tempos as whole. A tempo of 99.998 is 0.002 from 100
    // and prints "100 BPM", while 99.98 is 0.02 away and prints "99.98 BPM" through DecimalText
    // with two places.
    if (std::abs(bpm - std::round(bpm)) < 0.005) {
        return std::to_string(static_cast<long long>(std::llround(bpm))) + " BPM";
    }
    return DecimalText(bpm, 2) + " BPM";
}

int PatternToMidi(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& input = args.inputs[0];
    // A MIDI file given as the pattern is refused before any attempt to read it as text.
    if (IsMidiFile(input)) {
        return Failed(err, TextForMessage(input) +
                               " is a MIDI file already: pattern-to-midi reads a pattern's text");
    }
    const Result<KitPattern> pattern = ReadKitPatternFile(input);
    if (!pattern) return Failed(err, pattern.error());
    if (!pattern->HasHits()) return Failed(err, TextForMessage(input) + ": " + kNoHits);
    // A nonzero --tempo wins, then the pattern's own tempo, then kDefaultTempo. A pattern that
    // says 90 with no --tempo gives 90; --bars follows the same rule with kDefaultBars.
    const int tempo = args.tempo ? args.tempo : pattern->tempo.value_or(kDefaultTempo);
    const int bars = args.bars ? args.bars : kDefaultBars;
    // The MIDI data is built before the output is looked at, so a pattern that cannot become MIDI
    // fails without touching the output.
    const Result<MidiFile> midi = MidiOfPattern(*pattern, tempo, bars);
    if (!midi) return Failed(err, TextForMessage(input) + ": " + midi.error());
    // The pattern itself named as the output is lost whatever --force says: told as such first.
    if (Status apart = TargetIsNoInput(args.output, {input}); !apart) {
        return Failed(err, apart.error());
    }
    // A file already there may be the user's own groove: replaced only when asked.
    const std::string hint = args.force ? "" : " (use --force to replace it)";
    // A regular file at the output stops the command unless --force is given. Standard output and
    // outputs that are not regular files skip this check.
    if (!args.force && args.output != kStandardOutput && KindOf(args.output) == FileKind::Regular) {
        return Failed(err, InTheWayText(args.output) + hint);
    }
    // Without --force the writer is also told not to replace. If it still finds something in the
    // way, the error carries the same --force hint.
    if (Status written = WriteMidiFile(args.output, *midi, {input}, {.noReplace = !args.force});
        !written) {
        return Failed(err, written.error() + (written.Is(FailureKind::InTheWay) ? hint : ""));
    }
    // Counts every NoteOn over all the bars written, not the hits of one bar.
    const std::size_t notes = static_cast<std::size_t>(
        std::count_if(midi->events.begin(), midi->events.end(),
                      [](const MidiEvent& e) { return e.kind == MidiEventKind::NoteOn; }));
    out << "wrote " << TargetText(args.output) << " (" << bars << (bars == 1 ? " bar" : " bars")
        << " of " << pattern->Length() << " steps at " << tempo << " BPM, " << notes
        << (notes == 1 ? " note" : " notes") << " on channel 10)\n";
    // The notes to give the machine's MIDI note map, so it plays the file as the kit.
    std::vector<int> slots;
    // Only lines with at least one true step are kept, so a line of rests gets no row in the note
    // table.
    for (const PatternLine& line : pattern->lines) {
        if (std::find(line.steps.begin(), line.steps.end(), true) != line.steps.end()) {
            slots.push_back(line.slot);
        }
    }
    // Sorting puts the rows in slot-number order, whatever order the pattern file lists them in.
    std::sort(slots.begin(), slots.end());
    out << std::left << std::setw(6) << "SLOT" << std::setw(6) << "NOTE"
        << "GENERAL MIDI\n";
    for (int slot : slots) {
        const int note = DrumNoteOfSlot(slot);
        out << std::left << std::setw(6) << SlotTable[static_cast<std::size_t>(slot)].Key
            << std::setw(6) << note << DrumNoteName(note) << "\n";
    }
    return 0;
}

}  // namespace

int RenderMidi(const CliArgs& args, const SlotTexts& texts, const ImageBuildOptions& options,
               std::ostream& out, std::ostream& err, const std::string& programFolder) {
    // --bars is a usage error here (exit status 2), since the MIDI file sets its own length.
    if (args.bars) {
        return Usage(err, "--bars is for a pattern's text: a MIDI file plays once, to its end");
    }
    const Result<MidiFile> file = ReadMidiFile(args.pattern);
    if (!file) return Failed(err, file.error());
    // args.tempo is 0 when --tempo was not given, and HitsOfMidi receives it as is.
    const Result<MidiHits> hits = HitsOfMidi(*file, args.tempo);
    if (!hits) return Failed(err, TextForMessage(args.pattern) + ": " + hits.error());
    int missing = 0;
    // Each slot whose sound cannot be read is counted and named. The render goes on with silence
    // in its place, and the count decides the exit status at the end.
    auto onFailed = [&](int slot, const std::string& why) {
        ++missing;
        err << "brevik-cli: " << KeyOfSlot(slot) << ": " << why << "; it plays silence\n";
    };
    const Result<KitRenderSummary> rendered =
        WriteKitRender(args.output, texts, programFolder, hits->hits, onFailed,
                       {args.inputs[0], args.pattern}, options);
    if (!rendered) return Failed(err, rendered.error());
    char seconds[32];
    // The length in seconds is samples divided by kSlotSampleRate, printed with two decimals.
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  static_cast<double>(rendered->samples) / kSlotSampleRate);
    std::string tempo = BpmText(hits->bpm);
    // One change reads "1 tempo change"; more use the plural.
    if (hits->tempoChanges > 0) {
        tempo += " and " + std::to_string(hits->tempoChanges) +
                 (hits->tempoChanges == 1 ? " tempo change" : " tempo changes");
    }
    out << "wrote " << TargetText(args.output) << " (" << seconds << " s at " << tempo << ", "
        << rendered->clipped << " sample" << (rendered->clipped == 1 ? "" : "s")
        << " clamped to 16 bits"
        << (rendered->dropped > 0 ? ", " + DroppedHitsText(rendered->dropped) : "") << ")\n";
    if (!hits->withoutSlot.empty()) out << NotesWithoutSlotText(hits->withoutSlot) << "\n";
    if (hits->otherChannels > 0) {
        out << hits->otherChannels << (hits->otherChannels == 1 ? " note" : " notes")
            << " on other channels than 10, the drum channel, left out\n";
    }
    // The file has been written, yet missing slot files still end in exit status 1 after the
    // summary.
    if (missing > 0) {
        return Failed(err, MissingSlotFiles(missing) + ": " + TargetText(args.output) +
                               " plays silence for " + (missing == 1 ? "it" : "them"));
    }
    return 0;
}

// The run lambda passes only the io streams' out and err on to PatternToMidi.
CliCommand PatternToMidiCommand() {
    return {
        .name = "pattern-to-midi",
        .operands = {"PATTERN"},
        .options = {{Output, true, "FILE.mid"},
                    {Tempo, false, "BPM"},
                    {Bars, false, "N"},
                    {Force, false}},
        .description =
            "Write a drum pattern (the text render and the Kit Audition read) as a Standard MIDI\n"
            "File a sequencer plays: format 0, the tempo (--tempo, else the pattern's, else 120),\n"
            "the pattern N times (default 2), each hit a short note on channel 10 with its slot's\n"
            "General MIDI note, the end where the last bar ends; render plays it sample for\n"
            "sample as the pattern. Prints the notes of the slots the pattern uses, for the\n"
            "machine's MIDI note map. A file already at FILE.mid is replaced only with --force.",
        .run = [](const CliArgs& args,
                  const CliIo& io) { return PatternToMidi(args, io.out, io.err); },
        .examples = {{"brevik-cli pattern-to-midi rock.txt -o rock.mid",
                      "Play the pattern in a sequencer, or on the machine over MIDI."}}};
}

}  // namespace brevik

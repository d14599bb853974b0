// levels, render and balance: the commands that take a whole project.
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "cli/cli_command_list.h"
#include "cli/cli_pattern_commands.h"
#include "cli/cli_report.h"
#include "core/audio/loudness.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/midi_file.h"
#include "core/io/path_text.h"
#include "core/project/kit_balance.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

using enum CliOption;

// Loads the project's slot texts and the chosen encoding, prints a header, then prints one row per
// entry of SlotTable. Either setup step failing returns 1 before anything reaches out. Otherwise
// every row is printed, and the exit status only says whether any slot reported a missing file.
int Levels(const CliArgs& args, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    SlotTexts texts;
    if (!LoadProject(args.inputs[0], texts, err)) return 1;
    SampleEncoding encoding = kDefaultEncoding;
    if (!ChooseEncoding(args, encoding, err)) return 1;
    // These widths match the row below: KEY takes 6 columns and CAPTION 15, both left-aligned.
    // USED takes 6, which is setw(5) plus the "%" sign, and PEAK takes 10, right-aligned.
    out << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(6) << "USED" << std::setw(10) << "PEAK"
        << "  MARKS\n";
    int problems = 0;
    // texts is indexed by the same i as SlotTable, so texts[i] is the text for the slot at
    // SlotTable[i]. The project's texts must line up with the table's order.
    for (std::size_t i = 0; i < SlotTable.size(); ++i) {
        const SoundSlot& slot = SlotTable[i];
        SlotReport r = AnalyzeSlot(slot, texts[i], programFolder, encoding);
        std::ostringstream peak;
        // Prints "-" when nothing was heard or the peak counts as silent, so an empty or silent
        // slot never shows a dB figure. Any other peak gets one decimal, e.g. -6.04 prints as
        // "-6.0 dB".
        if (r.heard.empty() || IsSilentPeak(r.peakDbfs)) {
            peak << "-";
        } else {
            peak << std::fixed << std::setprecision(1) << r.peakDbfs << " dB";
        }
        std::string marks;
        // Joins the report's marks with ", ", so marks A and B become "A, B". The first mark gets
        // no leading separator.
        for (const auto& m : ReportMarks(r)) marks += (marks.empty() ? "" : ", ") + m;
        // An empty slot shows only "(empty)" in place of any marks.
        if (r.empty) marks = "(empty)";
        // Adds each slot's missing count, so one missing file anywhere makes the whole command end
        // with 1.
        problems += r.missing;
        out << std::left << std::setw(6) << slot.Key << std::setw(15) << slot.Caption << std::right
            << std::setw(5) << r.usedPercent << "%" << std::setw(10) << peak.str()
            << (marks.empty() ? "" : "  " + marks) << "\n";
    }
    // The table is complete even when this returns 1; the status only reflects missing files, not
    // marks such as clipping.
    return problems ? 1 : 0;
}

// "-14.2 LUFS", or "silent".
std::string LoudnessText(double lufs) {
    // Silence is checked first, so a silent level never prints as a number of LUFS.
    if (IsSilentLoudness(lufs)) return "silent";
    return DecimalText(lufs) + " LUFS";
}

// "raised 4.2 dB to -14.0 LUFS", "lowered 0.3 dB to ...", as the gain's sign says.
std::string GainText(const BalancedSound& sound) {
    // Uses the absolute value, so the sign is carried by the words "raised" or "lowered" rather
    // than a minus sign.
    const std::string db = DecimalText(std::abs(sound.gainDb));
    const std::string after = LoudnessText(sound.loudnessAfter);
    // Compares the formatted text, not the number. A gain small enough to print as "0.0" reads as
    // "left at" whichever its sign.
    if (db == "0.0") return "left at " + after;
    return (sound.gainDb > 0 ? "raised " : "lowered ") + db + " dB to " + after;
}

// What a meter reads after the balance: how many sounds reached the target, and how far apart
// the sounds are now.
std::string BalanceSummaryText(const BalancedKit& kit) {
    const BalanceSummary& s = kit.summary;
    // The slots not counted among the balanced sounds are the silent ones.
    const std::size_t silent = kit.slots.size() - s.sounds;
    // With no balanced sound every slot is silent. A single slot reads "the only sound is silent".
    if (s.sounds == 0) {
        return "no sound could be balanced: " +
               std::string(silent == 1 ? "the only sound is silent" : "every sound is silent");
    }
    std::string text = "loudness " + LoudnessText(kit.targetLufs) + " reached by ";
    // "all N sounds" appears only when every sound reached the target and there are at least two.
    // A single sound reads "1 of 1 sound", and a partial result reads e.g. "5 of 7 sounds".
    text += s.reached == s.sounds && s.sounds > 1
                ? "all " + std::to_string(s.sounds) + " sounds"
                : std::to_string(s.reached) + " of " + std::to_string(s.sounds) +
                      (s.sounds == 1 ? " sound" : " sounds");
    // One sound has no span, so its loudness after balancing is given instead, taken from
    // highestLufs.
    if (s.sounds == 1) {
        text += "; after balancing it plays at " + LoudnessText(s.highestLufs);
    } else {
        // Gives the lowest and highest loudness after balancing and the spread as ShownSpreadLu
        // reports it. The result reads like "-14.3 to -14.0 LUFS (0.3 LU)".
        text += "; after balancing the sounds span " + DecimalText(s.lowestLufs) + " to " +
                LoudnessText(s.highestLufs) + " (" + DecimalText(s.ShownSpreadLu()) + " LU)";
    }
    // Silent slots are named in the right number. One gives "1 silent sound is left as it is";
    // three give "3 silent sounds are left as they are".
    if (silent) {
        text += "; " + std::to_string(silent) + " silent sound" + (silent == 1 ? " is" : "s are") +
                " left as " + (silent == 1 ? "it is" : "they are");
    }
    return text;
}

// BalanceProjectFile does the measuring, gain and writing into args.output; this function only
// reports the result. Per-slot lines go to err first, then the peak-limited warnings, then the
// summary and the "wrote" line on out.
int Balance(const CliArgs& args, std::ostream& out, std::ostream& err,
            const std::string& programFolder) {
    KitBalanceOptions options;
    options.targetLufs = args.targetLufs;
    options.limitDb = args.limitDb;
    options.force = args.force;
    const Result<BalancedKit> kit =
        BalanceProjectFile(args.inputs[0], programFolder, args.output, options);
    if (!kit) {
        // The --force hint is added only for an InTheWay failure when --force was not already
        // given.
        const bool inTheWay = kit.Is(FailureKind::InTheWay);
        return Failed(
            err, kit.error() + (inTheWay && !args.force ? " (use --force to replace it)" : ""));
    }
    // First pass: one line per slot. slot.slot indexes SlotTable to find the key.
    for (const BalancedSlot& slot : kit->slots) {
        const BalancedSound& sound = slot.sound;
        err << "brevik-cli: " << SlotTable[slot.slot].Key << ": ";
        // A silent sound gets one of two wordings. A fully silent level says it is left as it is.
        // A measurable level under kSilenceFloorLufs shows that level against the floor, printed
        // with no decimals.
        if (sound.silent) {
            // Too quiet to be heard as a sound: raising it would only make noise.
            err << (IsSilentLoudness(sound.loudnessBefore)
                        ? "silent, left as it is"
                        : LoudnessText(sound.loudnessBefore) + " is below " +
                              DecimalText(kSilenceFloorLufs, 0) +
                              " LUFS: counted as silence and copied unchanged")
                << "\n";
            // Silent sounds get no gain or loudness-after text.
            continue;
        }
        err << LoudnessText(sound.loudnessBefore) << ", gain " << DecimalText(sound.gainDb, 1, true)
            << " dB, " << LoudnessText(sound.loudnessAfter);
        // Limiting is mentioned only when some was actually applied.
        if (sound.limitingDb > 0)
            err << ", peaks limited " << DecimalText(sound.limitingDb) << " dB";
        err << "\n";
    }
    // Second pass, after every per-slot line, so the warnings about sounds held back by their
    // peaks come together at the end. The limiting clause is added only when --limit was above 0.
    for (const BalancedSlot& slot : kit->slots) {
        if (!slot.sound.limitedByPeak) continue;
        err << "brevik-cli: " << SlotTable[slot.slot].Key << " (" << TextForMessage(slot.sourcePath)
            << ") cannot reach " << LoudnessText(kit->targetLufs) << " without a peak above "
            << DecimalText(kBalancePeakDbfs) << " dBFS"
            << (args.limitDb > 0 ? " even with " + DecimalText(args.limitDb) + " dB of limiting"
                                 : "")
            << "; " << GainText(slot.sound) << "\n";
    }
    // An empty kit gets no summary line. With no slots, BalanceSummaryText would otherwise call
    // every sound silent.
    if (!kit->slots.empty()) out << BalanceSummaryText(*kit) << "\n";
    out << "wrote " << TextForMessage(kit->projectPath) << "\n";
    // Sounds that fell short of the target are only named on err; the command still ends with 0.
    return 0;
}

int Render(const CliArgs& args, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    const std::string& project = args.inputs[0];
    SlotTexts texts;
    if (!LoadProject(project, texts, err)) return 1;
    ImageBuildOptions options;
    // The encoding is written straight into the build options that the render uses.
    if (!ChooseEncoding(args, options.encode.encoding, err)) return 1;
    options.onCut = [&](int slot, const SlotSound& sound) { SayCut(err, slot, sound); };
    // MIDI patterns branch off here, before the text pattern is read, so the tempo, bars and hit
    // checks below do not apply to them.
    if (IsMidiFile(args.pattern)) return RenderMidi(args, texts, options, out, err, programFolder);
    const Result<KitPattern> pattern = ReadKitPatternFile(args.pattern);
    if (!pattern) return Failed(err, pattern.error());
    // A pattern without a single hit is refused before anything is written.
    if (!pattern->HasHits()) return Failed(err, TextForMessage(args.pattern) + ": " + kNoHits);
    // A tempo of 0 means --tempo was not given. The order is --tempo, then the pattern's own tempo
    // line, then kDefaultTempo; e.g. no --tempo and "tempo 96" in the file gives 96.
    const int tempo = args.tempo ? args.tempo : pattern->tempo.value_or(kDefaultTempo);
    // Likewise a bars value of 0 means --bars was not given and falls back to kDefaultBars.
    const int bars = args.bars ? args.bars : kDefaultBars;
    int missing = 0;
    // Counts slots whose file could not be used. The render goes on with silence in their place.
    auto onFailed = [&](int slot, const std::string& why) {
        ++missing;
        err << "brevik-cli: " << KeyOfSlot(slot) << ": " << why << "; it plays silence\n";
    };
    const Result<KitRenderSummary> rendered =
        WriteKitRender(args.output, texts, programFolder, *pattern, tempo, bars, onFailed,
                       {project, args.pattern}, options);
    if (!rendered) return Failed(err, rendered.error());
    // Length in seconds is samples divided by kSlotSampleRate, printed with two decimals. A render
    // of twice kSlotSampleRate samples prints "2.00".
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  static_cast<double>(rendered->samples) / kSlotSampleRate);
    // Both counts are pluralised by their value. The dropped-hits text is appended only when some
    // hits were dropped.
    out << "wrote " << TargetText(args.output) << " (" << seconds << " s at " << tempo << " BPM, "
        << rendered->clipped << " sample" << (rendered->clipped == 1 ? "" : "s")
        << " clamped to 16 bits"
        << (rendered->dropped > 0 ? ", " + DroppedHitsText(rendered->dropped) : "") << ")\n";
    // The WAV and its summary are already written; missing files still end the command through
    // Failed.
    if (missing > 0) {
        return Failed(err, MissingSlotFiles(missing) + ": " + TargetText(args.output) +
                               " plays silence for " + (missing == 1 ? "it" : "them"));
    }
    return 0;
}

}  // namespace

// Only the encoding option applies here. The run lambda passes the CliIo streams and program
// folder on to Levels.
CliCommand LevelsCommand() {
    return {
        .name = "levels",
        .operands = {"PROJECT.ini"},
        .options = {{Encoding, false}},
        .description =
            "One row per slot: how much of the slot the sound fills, its peak level as the "
            "machine\n"
            "plays it, and what will sound wrong (missing file, wrong format or rate, too long,\n"
            "metadata before the samples, clipping).",
        .run = [](const CliArgs& args,
                  const CliIo& io) { return Levels(args, io.out, io.err, io.programFolder); },
        .examples = {
            {"brevik-cli levels kit.ini", "See how full and how loud each slot will be first."}}};
}

// The run lambda passes the CliIo streams and program folder on to Render.
CliCommand RenderCommand() {
    return {
        .name = "render",
        .operands = {"PROJECT.ini"},
        .options = {{Pattern, true, "FILE"},
                    {Output, true, "OUT.wav"},
                    {Tempo, false, "BPM"},
                    {Bars, false, "N"},
                    {Encoding, false}},
        .description =
            "Play a drum pattern with the project's 24 sounds exactly as the image will hold "
            "them,\n"
            "into a 31250 Hz mono 16-bit WAV file, to hear the kit before burning it. FILE has "
            "one\n"
            "line per slot, the key and its steps (x a hit, . a rest, each a sixteenth note), and "
            "may\n"
            "set 'tempo BPM'; --tempo (30 to 300, default 120) wins over it. A pattern without a\n"
            "hit is refused. The pattern plays N times (1 to 64, default 2; at most 1024 steps in\n"
            "all, so 16 bars of 64 steps) and on until the last sound ends; at most 8 sounds at\n"
            "once: a 9th ends the oldest, and hits beyond 8 on one step are dropped and counted.\n"
            "A slot whose file cannot be opened is silent and the exit status is 1, as for build;\n"
            "sounds longer than their slots are cut and named, and --encoding is as for build.\n"
            "FILE may be a Standard MIDI File (.mid, format 0 or 1): its notes on channel 10 play\n"
            "the slots of their General MIDI drum notes at their exact times, at the file's tempo\n"
            "(--tempo times its beats instead), once, to its end; notes without a slot are\n"
            "counted and named.",
        .run = [](const CliArgs& args,
                  const CliIo& io) { return Render(args, io.out, io.err, io.programFolder); },
        .examples = {{"brevik-cli render kit.ini --pattern rock.txt --tempo 96 -o kit.wav",
                      "Hear the kit play a drum pattern before burning it."},
                     {"brevik-cli render kit.ini --pattern groove.mid -o kit.wav",
                      "Hear the kit play a groove from a MIDI file, hit for hit."}}};
}

// writesFolder is set because the output is a folder of WAV files plus a project, not a single
// file.
CliCommand BalanceCommand() {
    return {
        .name = "balance",
        .operands = {"PROJECT.ini"},
        .options = {{Output, true, "FOLDER"},
                    {Target, false, "LUFS"},
                    {Limit, false, "DB"},
                    {Force, false}},
        .description =
            "Make every sound of the project equally loud (EBU R128: the highest momentary\n"
            "loudness, which is what the ear hears at a hit) with no peak above -0.3 dBFS. Each "
            "slot\n"
            "with a sound becomes FOLDER/KEY.wav (31250 Hz mono 16-bit; a sound in another form "
            "is\n"
            "prepared first), and FOLDER/PROJECT.ini names them. Without --target every sound "
            "gets\n"
            "the highest loudness all of them can reach; with it (-60 to 0), a sound that cannot\n"
            "reach it goes as near as its peak allows and is named. A sound below -70 LUFS (the\n"
            "EBU R128 gate: dither, a stray click) counts as silence: it is copied unchanged, "
            "takes\n"
            "no part in the common loudness and is named. A few sharp peaks (the stick\n"
            "of a hi-hat) can keep a sound, and so the whole kit, quiet: --limit 6 lets a "
            "look-ahead\n"
            "peak limiter lower such peaks by up to 6 dB (0 to 12, default 0: no limiting) so the\n"
            "common loudness rises. Standard error lists each slot's loudness before, the gain,\n"
            "the loudness after and any limiting; standard output how many sounds reached the\n"
            "loudness and how far apart the loudest and the quietest are after.\n"
            "The sounds themselves are never changed; the folder gets all of its files or none,\n"
            "as for extract.",
        .run = [](const CliArgs& args,
                  const CliIo& io) { return Balance(args, io.out, io.err, io.programFolder); },
        .writesFolder = true,
        .examples = {
            {"brevik-cli balance kit.ini -o kit_balanced",
             "Make every sound equally loud, as new files with a project naming them."},
            {"brevik-cli balance kit.ini --limit 6 -o kit_balanced",
             "The same, a hi-hat's sharp peaks lowered by up to 6 dB so the kit can be louder."}}};
}

}  // namespace brevik

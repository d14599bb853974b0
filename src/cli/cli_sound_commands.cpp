// import-ulaw, check, slots and prepare: the commands for one sound and its slot.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>

#include "cli/cli_command_list.h"
#include "cli/cli_report.h"
#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_info.h"
#include "core/eprom/slot_mark.h"
#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif

namespace brevik {

namespace {

using enum CliOption;

// Converts the one RAW operand. With no -o the WAV file goes beside it, its extension replaced by
// .wav; a zero rate takes kDefaultUlawRate. A failed conversion prints the error and exits 1.
int ImportUlaw(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& raw = args.inputs[0];
    std::string wav = args.output.empty() ? ReplaceExtension(raw, ".wav") : args.output;
    std::uint32_t rate = args.rate ? args.rate : kDefaultUlawRate;
    if (Status done = ConvertUlawFile(raw, wav, rate); !done) return Failed(err, done.error());
    // The rate shown is the one actually used, the default included.
    out << "wrote " << TargetText(wav) << " (" << rate << " Hz)\n";
    return 0;
}

#ifdef BREVIK_HAS_PREPARE
// A path as a shell takes it: bare when it holds nothing a shell reads otherwise. Only check's
// advice to prepare a sound uses it, so only a build that prepares has it.
std::string ShellWord(const std::string& path) {
    // Bare only when non-empty and every character is alphanumeric or one of the punctuation marks
    // listed; an empty path is quoted so that it still shows as an argument.
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-+/:@%,", c);
    });
    if (plain) return path;
#ifdef _WIN32
    // On Windows the path is wrapped in double quotes.
    return "\"" + path + "\"";
#else
    // Elsewhere it goes in single quotes, and each single quote inside becomes '\'' (close,
    // escaped quote, reopen), so it's turns into 'it'\''s'.
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}
#endif

// What a file that is no WAV file is, for check.
std::string NotWavText(const std::string& sound, std::string_view key) {
#ifdef BREVIK_HAS_PREPARE
    // Nullopt when no reader here knows the file, which then gets no prepare advice.
    const std::optional<std::string> format = SoundFormatText(sound);
    if (!format) return "not a WAV file, nor a sound this build can read";
    // The suggested output is placed in the sound's own folder, under the name PreparedName gives
    // for this slot key.
    const std::string prepared = JoinPath(FolderPart(sound), PreparedName(sound, key));
    return *format + ", not a WAV file; brevik-cli prepare " + ShellWord(sound) + " --slot " +
           std::string(key) + " -o " + ShellWord(prepared) + " turns it into a slot sound";
#else
    (void)key;
    (void)sound;
    // Without prepare support a non-WAV file is only named as such.
    return "not a WAV file";
#endif
}

// Prints the header notes, or "fits" when there are none, then how full the slot would be, the
// chunk line for a regular file, and a note for a non-WAV file. An unknown slot key is a usage
// error (exit 2); a file that cannot be opened or marked exits 1.
int Check(const CliArgs& args, std::ostream& out, std::ostream& err) {
    int index = FindSlotIgnoringCase(args.slot);
    if (index < 0)
        return Usage(err,
                     "unknown slot '" + TextForMessage(args.slot) + "' (see 'brevik-cli slots')");
    const std::string& sound = args.inputs[0];
    const SoundSlot& slot = SlotTable[static_cast<std::size_t>(index)];
    // Measured against the chosen slot's capacity; the key matched regardless of case.
    SoundHeaderCheck check = CheckSoundHeader(sound, slot.CapacityBytes);
    if (!check.opened) return Failed(err, check.error);
    for (SoundNote note : check.notes)
        out << TextForMessage(sound) << ": " << SoundNoteText(note) << "\n";
    if (check.notes.empty()) out << TextForMessage(sound) << ": fits slot " << slot.Key << "\n";
    // The percentage is of the whole file's size, header included, against the capacity.
    out << TextForMessage(sound) << ": fills "
        << GaugePercent(FileSizeOf(sound), slot.CapacityBytes) << "% of slot " << slot.Key << " "
        << slot.CapacityLabel << "\n";
    // The notes above read offset 40 as the data size, as Browse does; the chunks tell the real
    // length, and whether the machine plays the samples or noise. A pipe was read once already.
    int status = 0;
    // For any file that is not regular the chunk line is left out and the status stays 0.
    if (KindOf(sound) == FileKind::Regular) {
        FileSource file;
        if (Status opened = file.Open(sound); !opened) return Failed(err, opened.error());
        // A failure here exits 1 even though the header lines were already printed.
        Result<SlotMark> mark = MarkSlotSound(file, slot.CapacityBytes);
        if (!mark) return Failed(err, mark.error());
        out << TextForMessage(sound) << ": " << DataChunkLine(*mark) << "\n";
        // A script that asks whether a sound is ready for the slot must not hear yes for one
        // the image would cut or play as noise.
        if (mark->any()) status = 1;
    }
    // The notes above judge every file as a WAV file, as Browse does; a file that is none is
    // told so, with the way to make a slot sound of it.
    if (JudgeImageFileAt(sound) != ImageFileKind::Wav) {
        // Printed without changing the status; only the chunk check can make Check exit 1.
        out << TextForMessage(sound) << ": " << NotWavText(sound, slot.Key) << "\n";
    }
    return status;
}

// One header row and one row per slot in SlotTable order, with widths matching so the columns line
// up: key and caption left-aligned, numbers right-aligned. A value wider than its column pushes
// the rest of its row right.
int Slots(std::ostream& out) {
    out << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(9) << "BYTES" << std::setw(7) << "IMAGE" << std::setw(11) << "FIRST WORD"
        << std::setw(10) << "END WORD"
        << "\n";
    for (const SoundSlot& s : SlotTable) {
        out << std::left << std::setw(6) << s.Key << std::setw(15) << s.Caption << std::right
            << std::setw(9) << s.CapacityBytes << std::setw(7) << s.ImageOrder << std::setw(11)
            << s.FirstWord << std::setw(10) << s.EndWord << "\n";
    }
    return 0;
}

// The slot key is checked before the build switch, so an unknown key is a usage error (exit 2)
// even where prepare is unavailable. An empty --slot means no fit.
int Prepare(const CliArgs& args, std::ostream& out, std::ostream& err) {
    int index = args.slot.empty() ? -1 : FindSlotIgnoringCase(args.slot);
    if (!args.slot.empty() && index < 0) {
        return Usage(err,
                     "unknown slot '" + TextForMessage(args.slot) + "' (see 'brevik-cli slots')");
    }
#ifdef BREVIK_HAS_PREPARE
    PrepareOptions options;
    options.normalizeDbfs = args.normalizeDbfs;
    options.pitchSemitones = args.pitchSemitones;
    // Only a named slot sets the size to fit; without one the sound keeps its full length.
    if (index >= 0) options.fitBytes = SlotTable[static_cast<std::size_t>(index)].CapacityBytes;
    PrepareReport report;
    // A failure exits 1; on success the report tells what was changed on the way.
    if (Status done = PrepareSound(args.inputs[0], args.output, options, &report); !done) {
        return Failed(err, done.error());
    }
    // Non-finite samples are counted and told in the singular or the plural; the file is still
    // written.
    const std::uint64_t nonFinite = report.nonFiniteSamples;
    if (nonFinite > 0) {
        err << "brevik-cli: " << TextForMessage(args.inputs[0]) << ": " << nonFinite << " sample"
            << (nonFinite == 1 ? " was" : "s were")
            << " no number (NaN or infinite) and became silence\n";
    }
    // Written all the same; what was lost is told, with the way to keep it.
    if (index >= 0 && report.shape.Cut()) {
        // Told only when a slot was named and the fit cut the sound.
        err << "brevik-cli: " << TextForMessage(args.inputs[0]) << ": "
            << CutText(report.shape, SlotTable[static_cast<std::size_t>(index)].Key) << "\n";
    }
    // Clipping is a warning: the command still reports the file and exits 0.
    if (report.shape.clipped > 0) {
        err << "brevik-cli: " << TextForMessage(args.inputs[0]) << ": " << ClippedText(report.shape)
            << "; --normalize -1 keeps every sample whole\n";
    }
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
#else
    (void)out;
    // A build without prepare support exits 1 once the slot key has passed.
    return Failed(err,
                  "preparing sounds is not part of this build (it needs libsndfile and libsoxr)");
#endif
}

}  // namespace

// The description is built on each call from the u-law rate range and the default rate, so the
// help text follows those values.
CliCommand ImportUlawCommand() {
    return {.name = "import-ulaw",
            .operands = {"RAW"},
            .options = {{Rate, false, "HZ"}, {Output, false, "OUT.wav"}},
            .description =
                "Turn a raw 8-bit u-law sound (.bin, .obj) into a 16-bit mono WAV file at HZ\n(" +
                UlawRateRangeText() + ", default " + std::to_string(kDefaultUlawRate) +
                "). Without -o the WAV file goes beside the input.",
            .run = [](const CliArgs& args, const CliIo& io) {
                // io.out may be standard error when the output file is standard output.
                return ImportUlaw(args, io.out, io.err);
            }};
}

// Slot is marked true here and false for prepare, matching Check's unconditional slot lookup and
// Prepare's optional one.
CliCommand CheckCommand() {
    return {
        .name = "check",
        .operands = {"SOUND.wav"},
        .options = {{Slot, true, "KEY"}},
        .description =
            "Report what the desktop program would say about this sound for slot KEY. Those notes\n"
            "read the data size from the header's first 44 bytes; a line of its own then gives "
            "the\n"
            "real length of the data chunk against the slot, and says when the samples are no\n"
            "16-bit mono PCM, which the machine plays as noise. A file that is no WAV file is\n"
            "then named for what it is (a FLAC sound, say), with the prepare command that turns\n"
            "it into a slot sound. Exits 1 when the sound is longer than the slot or plays as\n"
            "noise, so a script can ask whether a sound is ready for the slot.",
        .run = [](const CliArgs& args, const CliIo& io) { return Check(args, io.out, io.err); },
        .notReady = "a sound not ready for its slot"};
}

// No operands and no options; the lambda ignores args.
CliCommand SlotsCommand() {
    return {.name = "slots",
            .operands = {},
            .options = {},
            .description = "List the 24 slots: key, caption, capacity and place in the image.",
            .run = [](const CliArgs&, const CliIo& io) { return Slots(io.out); }};
}

// Output is marked true: Prepare hands args.output to PrepareSound with no default name.
CliCommand PrepareCommand() {
    return {
        .name = "prepare",
        .operands = {"IN"},
        .options = {{Output, true, "OUT.wav"},
                    {Pitch, false, "SEMITONES"},
                    {Normalize, false, "DBFS"},
                    {Slot, false, "KEY"}},
        .description =
            "Make a correct slot sound from any sound file (WAV of any depth, AIFF, FLAC, Ogg, "
            "...):\n"
            "mixed to mono, resampled to 31250 Hz, 16-bit, with a plain 44-byte header.\n"
            "--pitch 7 makes it sound 7 semitones higher and shorter as the machine plays it, -12\n"
            "an octave lower and twice as long (-24 to 24, decimals allowed), before the fit;\n"
            "--normalize -1 raises or lowers the loudest sample to -1 dBFS; --slot KEY cuts the\n"
            "sound to that slot's size with a short fade-out, so the end does not click.",
        .run = [](const CliArgs& args, const CliIo& io) { return Prepare(args, io.out, io.err); },
        .examples = {{"brevik-cli prepare loop.flac --slot SD1 --normalize -1 -o snare.wav",
                      "Turn any sound into one that fits slot SD1, its peak at -1 dBFS."},
                     {"brevik-cli prepare tom.wav --pitch 5 --slot TomH -o tom_high.wav",
                      "Store a tom five semitones higher, fitted to slot TomH."}}};
}

}  // namespace brevik

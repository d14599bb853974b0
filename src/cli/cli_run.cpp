#include "cli/cli_run.h"

#include <iomanip>
#include <sstream>

#include "cli/cli_args.h"
#include "core/version.h"
#include "core/audio/ulaw.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/vastbank.h"
#include "core/project/project_file.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_table.h"
#include "core/audio/sound_check.h"

namespace brevik {

namespace {

constexpr char kHelp[] = R"(brevik-cli: build sound EPROM images for the Kawai R100 and R50 drum machines.

Usage:
  brevik-cli build PROJECT.ini -o IMAGE.bin
      Build a 27C400 image (524,288 bytes) from the 24 sounds named in a project file
      (section WAV_FILES, as the desktop program saves it). Sounds are 16-bit mono PCM WAV
      files, ideally at 31250 Hz; a slot whose file cannot be opened stays silent, the image
      is still written, and the exit status is 1.
  brevik-cli to-wav IMAGE.bin [-o OUT.wav]
      Decode an image into one 31250 Hz mono 16-bit WAV file to hear all 24 sounds in turn.
      Without -o the WAV file goes beside the image with the extension .wav.
  brevik-cli vastbank B1 B2 B3 B4 -o OUT.bin
      Join four 27C400 images (the same one may fill several banks) into one 27C160 image
      (2,097,152 bytes) for the four-bank expander board.
  brevik-cli import-ulaw RAW [--rate HZ] [-o OUT.wav]
      Turn a raw 8-bit u-law sound (.bin, .obj) into a 16-bit mono WAV file at HZ
      (10000 to 99999, default 24000). Without -o the WAV file goes beside the input.
  brevik-cli check SOUND.wav --slot KEY
      Report what the desktop program would say about this sound for slot KEY.
  brevik-cli slots
      List the 24 slots: key, caption, capacity and place in the image.
  brevik-cli prepare IN -o OUT.wav [--normalize DBFS] [--slot KEY]
      Make a correct slot sound from any sound file (WAV of any depth, AIFF, FLAC, Ogg, ...):
      mixed to mono, resampled to 31250 Hz, 16-bit, with a plain 44-byte header.
      --normalize -1 raises or lowers the loudest sample to -1 dBFS; --slot KEY cuts the
      sound to that slot's size with a short fade-out, so the end does not click.
  brevik-cli levels PROJECT.ini
      One row per slot: how much of the slot the sound fills, its peak level as the machine
      plays it, and what will sound wrong (missing file, wrong format or rate, too long,
      metadata before the samples, clipping).
  brevik-cli --help | --version

Exit status: 0 success, 1 the job failed or was incomplete, 2 the command line is wrong.
Output files are replaced only once they are complete; a failure leaves the old file as it was.
)";

int Usage(std::ostream& err, const std::string& message) {
    err << "brevik-cli: " << message << "\nTry 'brevik-cli --help'.\n";
    return 2;
}

int Failed(std::ostream& err, const std::string& message) {
    err << "brevik-cli: " << message << "\n";
    return 1;
}

// The 24 slot texts of a project file; false after saying why they could not be read. A file
// without a WAV_FILES section (an image, any other text) is no project: building from it would
// give an all-silent image.
bool LoadProject(const std::string& project, SlotTexts& texts, std::ostream& err) {
    std::string readError;
    bool hasSection = false;
    if (LoadProjectFile(project, texts, &readError, &hasSection) != 0) {
        Failed(err, readError.empty() ? "no project file " + project
                                      : "cannot read project file " + project + ": " + readError);
        return false;
    }
    if (!hasSection) Failed(err, project + " is not a project file (no [WAV_FILES] section)");
    return hasSection;
}

int Build(const CliArgs& args, std::ostream& out, std::ostream& err,
          const std::string& programFolder) {
    SlotTexts texts;
    if (!LoadProject(args.inputs[0], texts, err)) return 1;
    int missing = 0;
    auto onFailed = [&](const SoundSlot& slot, const std::string& text) {
        ++missing;
        err << "brevik-cli: " << slot.Key << ": could not open " << text
            << "; its range stays silent\n";
    };
    std::string error;
    if (BuildEpromImage(args.output, texts, programFolder, onFailed, &error, {args.inputs[0]}) != 0) {
        return Failed(err, error);
    }
    out << "wrote " << args.output << "\n";
    if (missing > 0) {
        return Failed(err, std::to_string(missing) + " slot file" + (missing == 1 ? "" : "s") +
                               " missing: " + args.output + " will be faulty");
    }
    return 0;
}

int ToWav(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& image = args.inputs[0];
    std::string error;
    if (args.output.empty()) {
        if (ImageNameEndsInWav(image)) {
            return Failed(err, image + " ends in .wav: give the output with -o");
        }
        if (ConvertImageToWav(image, &error) != 0) return Failed(err, error);
        out << "wrote " << WavPathForImage(image) << "\n";
        return 0;
    }
    if (ConvertImageToWavFile(image, args.output, &error) != 0) return Failed(err, error);
    out << "wrote " << args.output << "\n";
    return 0;
}

int Vastbank(const CliArgs& args, std::ostream& out, std::ostream& err) {
    BankPaths banks;
    for (int i = 0; i < kVastbankBanks; ++i) banks[i] = args.inputs[i];
    std::string error;
    if (BuildVastbankImage(args.output, banks, nullptr, &error) != 0) return Failed(err, error);
    out << "wrote " << args.output << "\n";
    return 0;
}

int ImportUlaw(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& raw = args.inputs[0];
    std::string wav = args.output.empty() ? ReplaceExtension(raw, ".wav") : args.output;
    std::string error;
    std::uint32_t rate = args.rate ? args.rate : kDefaultUlawRate;
    if (ConvertUlawFile(raw, wav, rate, &error) != 0) return Failed(err, error);
    out << "wrote " << wav << " (" << rate << " Hz)\n";
    return 0;
}

int Check(const CliArgs& args, std::ostream& out, std::ostream& err) {
    int index = FindSlot(args.slot);
    if (index < 0) return Usage(err, "unknown slot '" + args.slot + "' (see 'brevik-cli slots')");
    const std::string& sound = args.inputs[0];
    const SoundSlot& slot = SlotTable[index];
    SoundHeaderCheck check = CheckSoundHeader(sound, slot.CapacityBytes);
    if (!check.opened) return Failed(err, "cannot open " + sound);
    for (SoundNote note : check.notes) out << sound << ": " << SoundNoteText(note) << "\n";
    if (check.notes.empty()) out << sound << ": fits slot " << slot.Key << "\n";
    out << sound << ": fills " << GaugePercent(FileSizeOf(sound), slot.CapacityBytes)
        << "% of slot " << slot.Key << " " << slot.CapacityLabel << "\n";
    return 0;
}

int Slots(std::ostream& out) {
    out << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(9) << "BYTES" << std::setw(7) << "IMAGE" << std::setw(11) << "FIRST WORD"
        << std::setw(10) << "END WORD" << "\n";
    for (const SoundSlot& s : SlotTable) {
        out << std::left << std::setw(6) << s.Key << std::setw(15) << s.Caption << std::right
            << std::setw(9) << s.CapacityBytes << std::setw(7) << s.ImageOrder << std::setw(11)
            << s.FirstWord << std::setw(10) << s.EndWord << "\n";
    }
    return 0;
}

int Prepare(const CliArgs& args, std::ostream& out, std::ostream& err) {
    int index = args.slot.empty() ? -1 : FindSlot(args.slot);
    if (!args.slot.empty() && index < 0) {
        return Usage(err, "unknown slot '" + args.slot + "' (see 'brevik-cli slots')");
    }
#ifdef BREVIK_HAS_PREPARE
    PrepareOptions options;
    options.normalizeDbfs = args.normalizeDbfs;
    if (index >= 0) options.fitBytes = SlotTable[index].CapacityBytes;
    std::string error;
    if (PrepareSound(args.inputs[0], args.output, options, &error) != 0) return Failed(err, error);
    out << "wrote " << args.output << "\n";
    return 0;
#else
    (void)out;
    return Failed(err, "preparing sounds is not part of this build (it needs libsndfile and libsoxr)");
#endif
}

int Levels(const CliArgs& args, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    SlotTexts texts;
    if (!LoadProject(args.inputs[0], texts, err)) return 1;
    out << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(6) << "USED" << std::setw(10) << "PEAK" << "  MARKS\n";
    int problems = 0;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[i];
        SlotReport r = AnalyzeSlot(slot, texts[i], programFolder);
        std::ostringstream peak;
        if (r.heard.empty() || r.peakDbfs <= -200) {
            peak << "-";
        } else {
            peak << std::fixed << std::setprecision(1) << r.peakDbfs << " dB";
        }
        std::string marks;
        for (const auto& m : ReportMarks(r)) marks += (marks.empty() ? "" : ", ") + m;
        if (r.empty) marks = "(empty)";
        problems += r.missing;
        out << std::left << std::setw(6) << slot.Key << std::setw(15) << slot.Caption << std::right
            << std::setw(5) << r.usedPercent << "%" << std::setw(10) << peak.str()
            << (marks.empty() ? "" : "  " + marks) << "\n";
    }
    return problems ? 1 : 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    CliArgs args = ParseCliArgs(argv);
    if (!args.usageError.empty()) return Usage(err, args.usageError);
    switch (args.command) {
        case CliArgs::Command::Help: out << kHelp; return 0;
        case CliArgs::Command::Version: out << "brevik-cli " << kBrevikVersion << "\n"; return 0;
        case CliArgs::Command::Build: return Build(args, out, err, programFolder);
        case CliArgs::Command::ToWav: return ToWav(args, out, err);
        case CliArgs::Command::Vastbank: return Vastbank(args, out, err);
        case CliArgs::Command::ImportUlaw: return ImportUlaw(args, out, err);
        case CliArgs::Command::Check: return Check(args, out, err);
        case CliArgs::Command::Slots: return Slots(out);
        case CliArgs::Command::Prepare: return Prepare(args, out, err);
        case CliArgs::Command::Levels: return Levels(args, out, err, programFolder);
        case CliArgs::Command::None: break;
    }
    return Usage(err, "no command given");
}

}  // namespace brevik

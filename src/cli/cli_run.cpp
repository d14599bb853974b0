#include "cli/cli_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "core/audio/loudness.h"
#include "core/audio/ulaw.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_export.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/vastbank.h"
#include "core/io/atomic_file.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/project/image_extraction.h"
#include "core/project/kit_balance.h"
#include "core/project/project_file.h"
#include "core/version.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif
#include "core/audio/sound_check.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_mark.h"
#include "core/eprom/slot_table.h"

namespace brevik {

namespace {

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
    bool hasSection = false;
    Status loaded = LoadProjectFile(project, texts, &hasSection);
    if (!loaded) {
        Failed(err, loaded.error().empty() ? "no project file " + TextForMessage(project)
                                           : "cannot read project file " + TextForMessage(project) +
                                                 ": " + loaded.error());
        return false;
    }
    if (!hasSection)
        Failed(err, TextForMessage(project) + " is not a project file (no [WAV_FILES] section)");
    return hasSection;
}

// The encoding a command builds with: --encoding, else the project's; false after saying why
// the project's cannot be used.
bool ChooseEncoding(const CliArgs& args, SampleEncoding& encoding, std::ostream& err) {
    if (args.encoding) {
        encoding = *args.encoding;
        return true;
    }
    const Result<SampleEncoding> asked = LoadProjectEncoding(args.inputs[0]);
    if (!asked) {
        Failed(err, asked.error());
        return false;
    }
    encoding = *asked;
    return true;
}

// Names a slot whose sound the build cuts at the slot's end, and what to do about it.
void SayCut(std::ostream& err, int slot, const SlotSound& sound) {
    err << "brevik-cli: " << SlotCutText(slot, sound);
    if (sound.faded) {
        err << ", faded over its last "
            << (kCutFadeSamples * 1000 + kSlotSampleRate / 2) / kSlotSampleRate << " ms\n";
    } else {
        err << "; prepare --slot " << SlotTable[static_cast<std::size_t>(slot)].Key
            << " fades it\n";
    }
}

// "2 slot files missing": how build and render sum up the slots they could not read.
std::string MissingSlotFiles(int missing) {
    return std::to_string(missing) + " slot file" + (missing == 1 ? "" : "s") + " missing";
}

int Build(const CliArgs& args, std::ostream& out, std::ostream& err,
          const std::string& programFolder) {
    SlotTexts texts;
    if (!LoadProject(args.inputs[0], texts, err)) return 1;
    ImageBuildOptions options;
    if (!ChooseEncoding(args, options.encode.encoding, err)) return 1;
    options.encode.fadeCut = args.fade;
    options.onCut = [&](int slot, const SlotSound& sound) { SayCut(err, slot, sound); };
    int missing = 0;
    auto onFailed = [&](const SoundSlot& slot, const std::string&, const std::string& why) {
        ++missing;
        err << "brevik-cli: " << slot.Key << ": " << why << "; its range stays silent\n";
    };
    if (Status built =
            BuildEpromImage(args.output, texts, programFolder, onFailed, {args.inputs[0]}, options);
        !built) {
        return Failed(err, built.error());
    }
    out << "wrote " << TargetText(args.output) << "\n";
    if (missing > 0) {
        return Failed(
            err, MissingSlotFiles(missing) + ": " + TargetText(args.output) + " will be faulty");
    }
    return 0;
}

int ToWav(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& image = args.inputs[0];
    if (args.output.empty()) {
        if (ImageNameEndsInWav(image)) {
            return Failed(err, TextForMessage(image) + " ends in .wav: give the output with -o");
        }
        if (Status done = ConvertImageToWav(image); !done) return Failed(err, done.error());
        out << "wrote " << TextForMessage(WavPathForImage(image)) << "\n";
        return 0;
    }
    if (Status done = ConvertImageToWavFile(image, args.output); !done) {
        return Failed(err, done.error());
    }
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
}

int Vastbank(const CliArgs& args, std::ostream& out, std::ostream& err) {
    BankPaths banks;
    std::copy_n(args.inputs.begin(), kVastbankBanks, banks.begin());
    if (Status built = BuildVastbankImage(args.output, banks, nullptr); !built) {
        return Failed(err, built.error());
    }
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
}

int ImportUlaw(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& raw = args.inputs[0];
    std::string wav = args.output.empty() ? ReplaceExtension(raw, ".wav") : args.output;
    std::uint32_t rate = args.rate ? args.rate : kDefaultUlawRate;
    if (Status done = ConvertUlawFile(raw, wav, rate); !done) return Failed(err, done.error());
    out << "wrote " << TargetText(wav) << " (" << rate << " Hz)\n";
    return 0;
}

// A path as a shell takes it: bare when it holds nothing a shell reads otherwise.
std::string ShellWord(const std::string& path) {
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-+/:@%,", c);
    });
    if (plain) return path;
#ifdef _WIN32
    return "\"" + path + "\"";
#else
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// What a file that is no WAV file is, for check.
std::string NotWavText(const std::string& sound, std::string_view key) {
#ifdef BREVIK_HAS_PREPARE
    const std::optional<std::string> format = SoundFormatText(sound);
    if (!format) return "not a WAV file, nor a sound this build can read";
    const std::string prepared = JoinPath(FolderPart(sound), PreparedName(sound, key));
    return *format + ", not a WAV file; brevik-cli prepare " + ShellWord(sound) + " --slot " +
           std::string(key) + " -o " + ShellWord(prepared) + " turns it into a slot sound";
#else
    (void)key;
    (void)sound;
    return "not a WAV file";
#endif
}

int Check(const CliArgs& args, std::ostream& out, std::ostream& err) {
    int index = FindSlotIgnoringCase(args.slot);
    if (index < 0)
        return Usage(err,
                     "unknown slot '" + TextForMessage(args.slot) + "' (see 'brevik-cli slots')");
    const std::string& sound = args.inputs[0];
    const SoundSlot& slot = SlotTable[static_cast<std::size_t>(index)];
    SoundHeaderCheck check = CheckSoundHeader(sound, slot.CapacityBytes);
    if (!check.opened) return Failed(err, check.error);
    for (SoundNote note : check.notes)
        out << TextForMessage(sound) << ": " << SoundNoteText(note) << "\n";
    if (check.notes.empty()) out << TextForMessage(sound) << ": fits slot " << slot.Key << "\n";
    out << TextForMessage(sound) << ": fills "
        << GaugePercent(FileSizeOf(sound), slot.CapacityBytes) << "% of slot " << slot.Key << " "
        << slot.CapacityLabel << "\n";
    // The notes above read offset 40 as the data size, as Browse does; the chunks tell the real
    // length, and whether the machine plays the samples or noise. A pipe was read once already.
    int status = 0;
    if (KindOf(sound) == FileKind::Regular) {
        FileSource file;
        if (Status opened = file.Open(sound); !opened) return Failed(err, opened.error());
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
        out << TextForMessage(sound) << ": " << NotWavText(sound, slot.Key) << "\n";
    }
    return status;
}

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
    if (index >= 0) options.fitBytes = SlotTable[static_cast<std::size_t>(index)].CapacityBytes;
    PrepareReport report;
    if (Status done = PrepareSound(args.inputs[0], args.output, options, &report); !done) {
        return Failed(err, done.error());
    }
    const std::uint64_t nonFinite = report.nonFiniteSamples;
    if (nonFinite > 0) {
        err << "brevik-cli: " << TextForMessage(args.inputs[0]) << ": " << nonFinite << " sample"
            << (nonFinite == 1 ? " was" : "s were")
            << " no number (NaN or infinite) and became silence\n";
    }
    // Written all the same; what was lost is told, with the way to keep it.
    if (index >= 0 && report.shape.Cut()) {
        err << "brevik-cli: " << TextForMessage(args.inputs[0]) << ": "
            << CutText(report.shape, SlotTable[static_cast<std::size_t>(index)].Key) << "\n";
    }
    if (report.shape.clipped > 0) {
        err << "brevik-cli: " << TextForMessage(args.inputs[0]) << ": " << ClippedText(report.shape)
            << "; --normalize -1 keeps every sample whole\n";
    }
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
#else
    (void)out;
    return Failed(err,
                  "preparing sounds is not part of this build (it needs libsndfile and libsoxr)");
#endif
}

int Levels(const CliArgs& args, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    SlotTexts texts;
    if (!LoadProject(args.inputs[0], texts, err)) return 1;
    SampleEncoding encoding = kDefaultEncoding;
    if (!ChooseEncoding(args, encoding, err)) return 1;
    out << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(6) << "USED" << std::setw(10) << "PEAK"
        << "  MARKS\n";
    int problems = 0;
    for (std::size_t i = 0; i < SlotTable.size(); ++i) {
        const SoundSlot& slot = SlotTable[i];
        SlotReport r = AnalyzeSlot(slot, texts[i], programFolder, encoding);
        std::ostringstream peak;
        if (r.heard.empty() || IsSilentPeak(r.peakDbfs)) {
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

int Extract(const CliArgs& args, std::ostream& out, std::ostream& err) {
    ExtractOptions options;
    options.bank = args.bank;
    options.force = args.force;
    const Result<std::vector<ExtractedBank>> banks =
        ExtractImageFile(args.inputs[0], args.output, options);
    if (!banks) {
        // The core says what is in the way; how to replace it is this program's to say.
        const bool inTheWay = banks.error().ends_with(kInTheWay);
        return Failed(
            err, banks.error() + (inTheWay && !args.force ? " (use --force to replace it)" : ""));
    }
    for (const ExtractedBank& bank : *banks) {
        const std::string where = bank.bank ? "bank " + std::to_string(bank.bank) + ": " : "";
        for (int i = 0; i < SlotCount; ++i) {
            const auto n = bank.approximated[static_cast<std::size_t>(i)];
            if (n == 0) continue;
            err << "brevik-cli: " << where << SlotTable[static_cast<std::size_t>(i)].Key << ": "
                << n << " sample" << (n == 1 ? "" : "s")
                << " approximated (words Brevik's encoder never writes)\n";
        }
        if (bank.foreignHeaderWords) {
            err << "brevik-cli: " << where << "the header differs from Brevik's in "
                << bank.foreignHeaderWords << " word" << (bank.foreignHeaderWords == 1 ? "" : "s")
                << "; a rebuilt image has Brevik's silent header\n";
        }
        out << "wrote " << TextForMessage(bank.projectPath) << "\n";
    }
    return 0;
}

// "-14.2 LUFS", or "silent".
std::string LoudnessText(double lufs) {
    if (IsSilentLoudness(lufs)) return "silent";
    return DecimalText(lufs) + " LUFS";
}

// "raised 4.2 dB to -14.0 LUFS", "lowered 0.3 dB to ...", as the gain's sign says.
std::string GainText(const BalancedSound& sound) {
    const std::string db = DecimalText(std::abs(sound.gainDb));
    const std::string after = LoudnessText(sound.loudnessAfter);
    if (db == "0.0") return "left at " + after;
    return (sound.gainDb > 0 ? "raised " : "lowered ") + db + " dB to " + after;
}

// What a meter reads after the balance: how many sounds reached the target, and how far apart
// the sounds are now.
std::string BalanceSummaryText(const BalancedKit& kit) {
    const BalanceSummary& s = kit.summary;
    const std::size_t silent = kit.slots.size() - s.sounds;
    if (s.sounds == 0) {
        return "no sound could be balanced: " +
               std::string(silent == 1 ? "the only sound is silent" : "every sound is silent");
    }
    std::string text = "loudness " + LoudnessText(kit.targetLufs) + " reached by ";
    text += s.reached == s.sounds && s.sounds > 1
                ? "all " + std::to_string(s.sounds) + " sounds"
                : std::to_string(s.reached) + " of " + std::to_string(s.sounds) +
                      (s.sounds == 1 ? " sound" : " sounds");
    if (s.sounds == 1) {
        text += "; after balancing it plays at " + LoudnessText(s.highestLufs);
    } else {
        text += "; after balancing the sounds span " + DecimalText(s.lowestLufs) + " to " +
                LoudnessText(s.highestLufs) + " (" + DecimalText(s.ShownSpreadLu()) + " LU)";
    }
    if (silent) {
        text += "; " + std::to_string(silent) + " silent sound" + (silent == 1 ? " is" : "s are") +
                " left as " + (silent == 1 ? "it is" : "they are");
    }
    return text;
}

int Balance(const CliArgs& args, std::ostream& out, std::ostream& err,
            const std::string& programFolder) {
    KitBalanceOptions options;
    options.targetLufs = args.targetLufs;
    options.limitDb = args.limitDb;
    options.force = args.force;
    const Result<BalancedKit> kit =
        BalanceProjectFile(args.inputs[0], programFolder, args.output, options);
    if (!kit) {
        const bool inTheWay = kit.error().ends_with(kInTheWay);
        return Failed(
            err, kit.error() + (inTheWay && !args.force ? " (use --force to replace it)" : ""));
    }
    for (const BalancedSlot& slot : kit->slots) {
        const BalancedSound& sound = slot.sound;
        err << "brevik-cli: " << SlotTable[slot.slot].Key << ": ";
        if (sound.silent) {
            // Too quiet to be heard as a sound: raising it would only make noise.
            err << (IsSilentLoudness(sound.loudnessBefore)
                        ? "silent, left as it is"
                        : LoudnessText(sound.loudnessBefore) + " is below " +
                              DecimalText(kSilenceFloorLufs, 0) +
                              " LUFS: counted as silence and copied unchanged")
                << "\n";
            continue;
        }
        err << LoudnessText(sound.loudnessBefore) << ", gain " << DecimalText(sound.gainDb, 1, true)
            << " dB, " << LoudnessText(sound.loudnessAfter);
        if (sound.limitingDb > 0)
            err << ", peaks limited " << DecimalText(sound.limitingDb) << " dB";
        err << "\n";
    }
    for (const BalancedSlot& slot : kit->slots) {
        if (!slot.sound.limitedByPeak) continue;
        err << "brevik-cli: " << SlotTable[slot.slot].Key << " (" << TextForMessage(slot.sourcePath)
            << ") cannot reach " << LoudnessText(kit->targetLufs) << " without a peak above "
            << DecimalText(kBalancePeakDbfs) << " dBFS"
            << (args.limitDb > 0 ? " even with " + DecimalText(args.limitDb) + " dB of limiting"
                                 : "")
            << "; " << GainText(slot.sound) << "\n";
    }
    if (!kit->slots.empty()) out << BalanceSummaryText(*kit) << "\n";
    out << "wrote " << TextForMessage(kit->projectPath) << "\n";
    return 0;
}

// One image's slots as a table, and its checksums.
void PrintImage(std::span<const std::uint8_t> image, const std::string& indent, std::ostream& out) {
    out << indent << ChecksumText(image) << "\n";
    if (EncodingOfImage(image) == SampleEncoding::Nearest) {
        out << indent << "encoding: nearest (every word is one the nearest-level encoder writes)\n";
    }
    out << indent << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(9) << "SAMPLES" << std::setw(10) << "MS" << std::setw(8) << "PEAK"
        << std::setw(8) << "APPROX"
        << "\n";
    const auto uses = SlotUses(image);
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        const SlotUse& use = uses[static_cast<std::size_t>(i)];
        std::ostringstream ms;
        ms << std::fixed << std::setprecision(1) << use.usedSamples * 1000.0 / kSlotSampleRate;
        out << indent << std::left << std::setw(6) << slot.Key << std::setw(15) << slot.Caption
            << std::right << std::setw(9) << use.usedSamples << std::setw(10) << ms.str()
            << std::setw(8) << PeakDbfsText(use.peak) << std::setw(8) << use.approximated << "\n";
    }
    if (const std::uint32_t foreign = ForeignHeaderWords(image)) {
        out << indent << "header: " << foreign << " word" << (foreign == 1 ? "" : "s")
            << " differ from the silence Brevik writes\n";
    }
}

int Info(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& path = args.inputs[0];
    // Read once: a pipe gives its bytes only once, and a device may never end.
    const Result<FileProbe> probe = ProbeFile(path);
    if (!probe) return Failed(err, probe.error());
    const bool image =
        probe->kind == ImageFileKind::Image27C400 || probe->kind == ImageFileKind::Image27C160;
    if (!image) {
        out << TextForMessage(path) << ": " << ImageFileKindText(probe->kind);
        if (probe->regular) {
            out << ", " << probe->size << " bytes\n";
        } else if (probe->size > k27C160Bytes) {
            out << " (it gave more than " << k27C160Bytes << " bytes)\n";
        } else {
            out << " (it gave " << probe->size << " bytes)\n";
        }
        return 0;
    }
    const std::vector<std::uint8_t>& bytes = probe->bytes;
    const bool vastbank = bytes.size() == k27C160Bytes;
    out << TextForMessage(path) << ": " << (vastbank ? "27C160 image" : "27C400 image") << ", "
        << bytes.size() << " bytes\n";
    if (!vastbank) {
        PrintImage(bytes, "", out);
        return 0;
    }
    out << ChecksumText(bytes) << "\n";
    for (int bank = 1; bank <= 4; ++bank) {
        out << "bank " << bank << ":\n";
        PrintImage(std::span<const std::uint8_t>(bytes).subspan(
                       static_cast<std::size_t>(bank - 1) * ImageBytes, ImageBytes),
                   "  ", out);
    }
    return 0;
}

int Export(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const Status exported =
        ExportImageFile(args.inputs[0], *ExportFormatNamed(args.format), args.output);
    if (!exported) return Failed(err, exported.error());
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
}

int Render(const CliArgs& args, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    const std::string& project = args.inputs[0];
    SlotTexts texts;
    if (!LoadProject(project, texts, err)) return 1;
    ImageBuildOptions options;
    if (!ChooseEncoding(args, options.encode.encoding, err)) return 1;
    options.onCut = [&](int slot, const SlotSound& sound) { SayCut(err, slot, sound); };
    const Result<KitPattern> pattern = ReadKitPatternFile(args.pattern);
    if (!pattern) return Failed(err, pattern.error());
    if (!pattern->HasHits()) return Failed(err, TextForMessage(args.pattern) + ": " + kNoHits);
    const int tempo = args.tempo ? args.tempo : pattern->tempo.value_or(kDefaultTempo);
    const int bars = args.bars ? args.bars : kDefaultBars;
    int missing = 0;
    auto onFailed = [&](const SoundSlot& slot, const std::string&, const std::string& why) {
        ++missing;
        err << "brevik-cli: " << slot.Key << ": " << why << "; it plays silence\n";
    };
    const Result<KitRenderSummary> rendered =
        WriteKitRender(args.output, texts, programFolder, *pattern, tempo, bars, onFailed,
                       {project, args.pattern}, options);
    if (!rendered) return Failed(err, rendered.error());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  static_cast<double>(rendered->samples) / kSlotSampleRate);
    out << "wrote " << TargetText(args.output) << " (" << seconds << " s at " << tempo << " BPM, "
        << rendered->clipped << " sample" << (rendered->clipped == 1 ? "" : "s")
        << " clamped to 16 bits"
        << (rendered->dropped > 0 ? ", " + DroppedHitsText(rendered->dropped) : "") << ")\n";
    if (missing > 0) {
        return Failed(err, MissingSlotFiles(missing) + ": " + TargetText(args.output) +
                               " plays silence for " + (missing == 1 ? "it" : "them"));
    }
    return 0;
}

// The output is the program's own standard output: "-", or a name that leads to the pipe or
// file standard output goes to (/dev/stdout, /dev/fd/1). A terminal or /dev/null is left out:
// there nothing is mixed that a reader would take apart.
bool OutputIsStandardOutput(const std::string& output) {
    if (output == kStandardOutput) return true;
#ifdef _WIN32
    return false;
#else
    struct stat standard {
    }, target{};
    return !output.empty() && ::fstat(STDOUT_FILENO, &standard) == 0 &&
           !S_ISCHR(standard.st_mode) && ::stat(output.c_str(), &target) == 0 &&
           standard.st_dev == target.st_dev && standard.st_ino == target.st_ino;
#endif
}

}  // namespace

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    CliArgs args = ParseCliArgs(argv);
    if (!args.usageError.empty()) return Usage(err, args.usageError);
    const bool folderOutput =
        args.command == CliArgs::Command::Extract || args.command == CliArgs::Command::Balance;
    if (folderOutput && args.output == kStandardOutput) {
        return Usage(
            err, std::string(args.command == CliArgs::Command::Extract ? "extract" : "balance") +
                     " writes a folder; -o - (standard output) is for one file");
    }
    // The report never goes where the output goes: a reader of the bytes would find it among
    // them. It goes to standard error instead, line for line as it would have been.
    std::ostream& report = OutputIsStandardOutput(args.output) ? err : out;
    switch (args.command) {
        case CliArgs::Command::Help:
            out << CliHelpText();
            return 0;
        case CliArgs::Command::Version:
            out << "brevik-cli " << kBrevikVersion << "\n";
            return 0;
        case CliArgs::Command::Build:
            return Build(args, report, err, programFolder);
        case CliArgs::Command::ToWav:
            return ToWav(args, report, err);
        case CliArgs::Command::Vastbank:
            return Vastbank(args, report, err);
        case CliArgs::Command::ImportUlaw:
            return ImportUlaw(args, report, err);
        case CliArgs::Command::Check:
            return Check(args, out, err);
        case CliArgs::Command::Slots:
            return Slots(out);
        case CliArgs::Command::Prepare:
            return Prepare(args, report, err);
        case CliArgs::Command::Levels:
            return Levels(args, out, err, programFolder);
        case CliArgs::Command::Extract:
            return Extract(args, out, err);
        case CliArgs::Command::Info:
            return Info(args, out, err);
        case CliArgs::Command::Export:
            return Export(args, report, err);
        case CliArgs::Command::Render:
            return Render(args, report, err, programFolder);
        case CliArgs::Command::Balance:
            return Balance(args, out, err, programFolder);
        case CliArgs::Command::None:
            break;
    }
    return Usage(err, "no command given");
}

}  // namespace brevik

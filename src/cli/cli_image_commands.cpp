// build, to-wav, vastbank, extract, info and export: the commands that write or read images.
#include <algorithm>
#include <iomanip>
#include <span>
#include <sstream>

#include "cli/cli_command_list.h"
#include "cli/cli_report.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_export.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/atomic_file.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/project/image_extraction.h"

namespace brevik {

namespace {

using enum CliOption;

// Loads the project's slot texts, settles the encoding, then builds the image. Slots whose file
// fails are reported through onFailed and counted, and the image is still written with those
// ranges silent. It returns 0 only when the build succeeded and no slot failed; otherwise it
// returns the result of Failed, even after a successful write with missing slots.
int Build(const CliArgs& args, std::ostream& out, std::ostream& err,
          const std::string& programFolder) {
    SlotTexts texts;
    // inputs[0] exists: the parser requires exactly as many file names as the command has
    // operands, one here.
    if (!LoadProject(args.inputs[0], texts, err)) return 1;
    ImageBuildOptions options;
    if (!ChooseEncoding(args, options.encode.encoding, err)) return 1;
    options.encode.fadeCut = args.fade;
    // Each sound cut at its slot's end is named on err as the build reports it.
    options.onCut = [&](int slot, const SlotSound& sound) { SayCut(err, slot, sound); };
    int missing = 0;
    auto onFailed = [&](int slot, const std::string& why) {
        ++missing;
        err << "brevik-cli: " << KeyOfSlot(slot) << ": " << why << "; its range stays silent\n";
    };
    if (Status built =
            BuildEpromImage(args.output, texts, programFolder, onFailed, {args.inputs[0]}, options);
        !built) {
        return Failed(err, built.error());
    }
    // "wrote" comes before the missing-slot message because the image exists even when slots
    // failed: two failed slots print two slot lines, then "wrote", then the MissingSlotFiles(2)
    // message.
    out << "wrote " << TargetText(args.output) << "\n";
    if (missing > 0) {
        return Failed(
            err, MissingSlotFiles(missing) + ": " + TargetText(args.output) + " will be faulty");
    }
    return 0;
}

int ToWav(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& image = args.inputs[0];
    // Without -o the output path is derived from the image's name; an image whose name already
    // ends in .wav is refused, because the path beside it with the extension .wav could be the
    // image itself.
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
    // The parser has required one file name per operand, four for vastbank, and they fill the bank
    // paths in the order given.
    std::copy_n(args.inputs.begin(), kVastbankBanks, banks.begin());
    if (Status built = BuildVastbankImage(args.output, banks, nullptr); !built) {
        return Failed(err, built.error());
    }
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
}

// bank is 0 when --bank was not given, as CliArgs records it.
int Extract(const CliArgs& args, std::ostream& out, std::ostream& err) {
    ExtractOptions options;
    options.bank = args.bank;
    options.force = args.force;
    const Result<std::vector<ExtractedBank>> banks =
        ExtractImageFile(args.inputs[0], args.output, options);
    if (!banks) {
        // The core says what is in the way; how to replace it is this program's to say.
        const bool inTheWay = banks.Is(FailureKind::InTheWay);
        // The --force hint is added only when the core reports something in the way and --force
        // was not already given.
        return Failed(
            err, banks.error() + (inTheWay && !args.force ? " (use --force to replace it)" : ""));
    }
    for (const ExtractedBank& bank : *banks) {
        // A bank number of 0 gives no "bank N: " prefix; a note with a negative slot concerns no
        // single slot and gets no key prefix.
        const std::string where = bank.bank ? "bank " + std::to_string(bank.bank) + ": " : "";
        for (const ImageNote& note : ImageNotes(bank.approximated, bank.foreignHeaderWords)) {
            const std::string slot =
                note.slot < 0
                    ? ""
                    : std::string(SlotTable[static_cast<std::size_t>(note.slot)].Key) + ": ";
            err << "brevik-cli: " << where << slot << ImageNoteText(note, ImageNoteForm::Line)
                << "\n";
        }
        // Each bank's project path goes to out, after that bank's notes have gone to err.
        out << "wrote " << TextForMessage(bank.projectPath) << "\n";
    }
    return 0;
}

// One image's slots as a table, and its checksums.
void PrintImage(std::span<const std::uint8_t> image, const std::string& indent, std::ostream& out) {
    out << indent << ChecksumText(image) << "\n";
    const ImageReport report = ReportImage(image);
    if (const std::string line = ImageEncodingLine(report.encoding); !line.empty()) {
        out << indent << line << "\n";
    }
    // KEY and CAPTION are left-aligned in 6 and 15 characters, then the numbers are right-aligned;
    // each row below uses the same widths, so the columns line up.
    out << indent << std::left << std::setw(6) << "KEY" << std::setw(15) << "CAPTION" << std::right
        << std::setw(9) << "SAMPLES" << std::setw(10) << "MS" << std::setw(8) << "PEAK"
        << std::setw(8) << "APPROX"
        << "\n";
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        const SlotUse& use = report.slots[static_cast<std::size_t>(i)];
        std::ostringstream ms;
        // Milliseconds from the used samples at the slot rate: 15625 samples at 31250 Hz give
        // 500.0.
        ms << std::fixed << std::setprecision(1) << use.usedSamples * 1000.0 / kSlotSampleRate;
        out << indent << std::left << std::setw(6) << slot.Key << std::setw(15) << slot.Caption
            << std::right << std::setw(9) << use.usedSamples << std::setw(10) << ms.str()
            << std::setw(8) << PeakDbfsText(use.peak) << std::setw(8) << use.approximated << "\n";
    }
    for (const ImageNote& note : report.notes) {
        // The table's APPROX column counts the slots' words already.
        if (note.code == ImageNoteCode::ForeignHeader) {
            out << indent << ImageNoteText(note, ImageNoteForm::BelowTable) << "\n";
        }
    }
}

int Info(const CliArgs& args, std::ostream& out, std::ostream& err) {
    const std::string& path = args.inputs[0];
    // Read once: a pipe gives its bytes only once, and a device may never end.
    const Result<FileProbe> probe = ProbeFile(path);
    if (!probe) return Failed(err, probe.error());
    // Only the two image kinds get a slot table; any other kind is named, along with what the
    // probe learned of its size.
    const bool image =
        probe->kind == ImageFileKind::Image27C400 || probe->kind == ImageFileKind::Image27C160;
    if (!image) {
        out << TextForMessage(path) << ": " << ImageFileKindText(probe->kind);
        // A regular file's size is known; for a pipe or device the bytes it gave are reported, and
        // a count past k27C160Bytes is reported only as "more than" that.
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
    // An image counts as a 27C160 exactly when it is k27C160Bytes long; any other image is printed
    // as a single 27C400.
    const bool vastbank = bytes.size() == k27C160Bytes;
    out << TextForMessage(path) << ": " << (vastbank ? "27C160 image" : "27C400 image") << ", "
        << bytes.size() << " bytes\n";
    if (!vastbank) {
        PrintImage(bytes, "", out);
        return 0;
    }
    out << ChecksumText(bytes) << "\n";
    // A 27C160 prints one checksum line for the whole image, then each of its four banks as its
    // own table indented two spaces: bank 2 starts at byte ImageBytes, and bank 4 at 3 *
    // ImageBytes.
    for (int bank = 1; bank <= 4; ++bank) {
        out << "bank " << bank << ":\n";
        PrintImage(std::span<const std::uint8_t>(bytes).subspan(
                       static_cast<std::size_t>(bank - 1) * ImageBytes, ImageBytes),
                   "  ", out);
    }
    return 0;
}

int Export(const CliArgs& args, std::ostream& out, std::ostream& err) {
    // ExportCommand marks Format as required, so the parser has already ensured a format was given
    // before this runs.
    const Status exported =
        ExportImageFile(args.inputs[0], *ExportFormatNamed(args.format), args.output);
    if (!exported) return Failed(err, exported.error());
    out << "wrote " << TargetText(args.output) << "\n";
    return 0;
}

}  // namespace

// The record's run is a plain function pointer, so each lambda captures nothing and passes the
// streams and program folder from CliIo on to the command's function.
CliCommand BuildCommand() {
    return {
        .name = "build",
        .operands = {"PROJECT.ini"},
        .options = {{Output, true, "IMAGE.bin"}, {Encoding, false}, {Fade, false}},
        .description =
            "Build a 27C400 image (524,288 bytes) from the 24 sounds named in a project file\n"
            "(section WAV_FILES, as the desktop program saves it). Sounds are 16-bit mono PCM WAV\n"
            "files, ideally at 31250 Hz; a slot whose file cannot be opened stays silent, the "
            "image\n"
            "is still written, and the exit status is 1. A sound longer than its slot is cut "
            "there\n"
            "and named on standard error; --fade fades the last 5 ms before such a cut instead of\n"
            "ending it with a click. --encoding nearest writes each sample as the level nearest "
            "to\n"
            "it (about 15 dB less noise than the machine's own encoder, original, the default);\n"
            "without it the project's [BUILD] Encoding decides.",
        .run = [](const CliArgs& args,
                  const CliIo& io) { return Build(args, io.out, io.err, io.programFolder); },
        .examples = {{"brevik-cli build kit.ini -o kit.bin",
                      "Build a 27C400 image from the sounds a project file names."}}};
}

// The output is optional here because ToWav derives a path beside the image when -o is absent, so
// the usage line shows the output in brackets.
CliCommand ToWavCommand() {
    return {
        .name = "to-wav",
        .operands = {"IMAGE.bin"},
        .options = {{Output, false, "OUT.wav"}},
        .description =
            "Decode an image into one 31250 Hz mono 16-bit WAV file to hear all 24 sounds in "
            "turn.\n"
            "The WAV file is as long as the image: its 44-byte header takes the place of the\n"
            "image's first 22 words, so sample i is word i+22 of the image (from 0), at the same\n"
            "byte offset. Without -o the WAV file goes beside the image with the extension .wav.",
        .run = [](const CliArgs& args, const CliIo& io) { return ToWav(args, io.out, io.err); }};
}

// Four operands make the parser demand exactly four file names, which Vastbank copies into the
// bank paths.
CliCommand VastbankCommand() {
    return {
        .name = "vastbank",
        .operands = {"B1", "B2", "B3", "B4"},
        .options = {{Output, true, "OUT.bin"}},
        .description =
            "Join four 27C400 images (the same one may fill several banks) into one 27C160 image\n"
            "(2,097,152 bytes) for the four-bank expander board.",
        .run = [](const CliArgs& args, const CliIo& io) { return Vastbank(args, io.out, io.err); },
        .examples = {{"brevik-cli vastbank a.bin b.bin c.bin d.bin -o four.bin",
                      "Join four images into one 27C160 image for the four-bank board."}}};
}

// writesFolder is set because the output names a FOLDER rather than a file; among these commands,
// only extract sets it.
CliCommand ExtractCommand() {
    return {
        .name = "extract",
        .operands = {"IMAGE"},
        .options = {{Output, true, "FOLDER"}, {Bank, false, "N"}, {Force, false}},
        .description =
            "Open an EPROM image for editing: each slot that holds a sound becomes FOLDER/KEY.wav\n"
            "(31250 Hz mono 16-bit), and FOLDER/IMAGE-NAME.ini names them as a project. Building\n"
            "that project gives back the image byte for byte. A 27C160 image's four banks go to\n"
            "FOLDER/bank1 ... FOLDER/bank4, or only bank N with --bank N. Words that Brevik's\n"
            "encoder never writes become the word that plays nearest, and are counted on standard\n"
            "error. The folder gets all of its files or none; files or links already there are\n"
            "replaced only with --force (a link as a link), and nothing outside it is written.",
        .run = [](const CliArgs& args, const CliIo& io) { return Extract(args, io.out, io.err); },
        .writesFolder = true,
        .examples = {{"brevik-cli extract old.bin -o old",
                      "Open a burned image as 24 WAV files and a project."}}};
}

// info takes no options, so its usage line is the command name and FILE alone, and it adds no
// examples to the manual.
CliCommand InfoCommand() {
    return {
        .name = "info",
        .operands = {"FILE"},
        .options = {},
        .description =
            "Say what a file is (27C400 image, 27C160 image, WAV file, something else); for an\n"
            "image: per slot the length used, the peak level as the machine plays it and any "
            "words\n"
            "the encoder never writes, and the CRC-32 and byte sum that EPROM programmers show.",
        .run = [](const CliArgs& args, const CliIo& io) { return Info(args, io.out, io.err); }};
}

// Both options are required, so both stand without brackets in the usage line.
CliCommand ExportCommand() {
    return {
        .name = "export",
        .operands = {"IMAGE"},
        .options = {{Format, true}, {Output, true, "OUT"}},
        .description =
            "Write an image for an EPROM programmer: bin-swapped exchanges the two bytes of each\n"
            "16-bit word (for programmers that take the other byte order), ihex is Intel HEX with\n"
            "32-bit addresses, srec is Motorola S-records (S3).",
        .run = [](const CliArgs& args, const CliIo& io) { return Export(args, io.out, io.err); },
        .examples = {{"brevik-cli export kit.bin --format ihex -o kit.hex",
                      "Write an image as Intel HEX for an EPROM programmer."}}};
}

}  // namespace brevik

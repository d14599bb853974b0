// export-kit: the chip's kit for Hydrogen or an SFZ sampler.
#include <cstdio>

#include "cli/cli_command_list.h"
#include "cli/cli_report.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_info.h"
#include "core/eprom/slot_table.h"
#include "core/io/path_text.h"
#include "core/project/kit_export_files.h"

namespace brevik {

namespace {

using enum CliOption;

// "BD1   note 36  BD1.wav    212.3 ms": a slot as the kit holds it.
void SayKit(const ExportedKit& kit, std::ostream& out) {
    // A nonzero bank prefixes every line, e.g. "bank 2: ". Bank 0 gives no prefix.
    const std::string where = kit.bank ? "bank " + std::to_string(kit.bank) + ": " : "";
    for (const KitSlotFile& slot : kit.slots) {
        // Each row shows the key left in 5 columns, the note in 3 and the file name in 9, then the
        // length in ms with one decimal. The length is samples × 1000 / kSlotSampleRate. snprintf
        // cuts a row longer than 127 characters.
        char line[128];
        std::snprintf(line, sizeof line, "%-5s note %-3d %-9s %8.1f ms",
                      std::string(SlotTable[static_cast<std::size_t>(slot.slot)].Key).c_str(),
                      slot.note, slot.fileName.c_str(),
                      static_cast<double>(slot.samples) * 1000.0 / kSlotSampleRate);
        out << where << line << "\n";
    }
    // Empty slots share one line of keys, shown only when there are any.
    if (!kit.emptySlots.empty()) {
        out << where << "left out (empty):";
        for (int slot : kit.emptySlots) out << " " << SlotTable[static_cast<std::size_t>(slot)].Key;
        out << "\n";
    }
    // The closing line names the written kit file and the kit, with "sound" pluralised by the slot
    // count.
    out << where << "wrote " << TextForMessage(kit.textPath) << " (kit \""
        << TextForMessage(kit.name) << "\", " << kit.slots.size() << " sound"
        << (kit.slots.size() == 1 ? "" : "s") << ")\n";
}

// The core says what is in the way; how to replace it is this program's to say.
int KitFailed(std::ostream& err, const Status& failed, bool force) {
    // The --force hint is added only for InTheWay and only when --force was not given.
    const bool inTheWay = failed.Is(FailureKind::InTheWay);
    return Failed(err, failed.error() + (inTheWay && !force ? " (use --force to replace it)" : ""));
}

// Probes the input once and branches on its kind. An image goes to ExportImageKit with the probed
// bytes, a WAV is refused, and anything else is loaded as a project and built in memory first.
int ExportKit(const CliArgs& args, std::ostream& out, std::ostream& err,
              const std::string& programFolder) {
    const std::string& input = args.inputs[0];
    KitExportOptions options;
    options.format = *KitFormatNamed(args.format);
    options.bank = args.bank;
    options.force = args.force;
    // Read once: a pipe gives its bytes only once.
    const Result<FileProbe> probe = ProbeFile(input);
    if (!probe) return Failed(err, probe.error());
    // Both image sizes take this branch. The probed bytes are passed on so the input is not read a
    // second time.
    if (probe->kind == ImageFileKind::Image27C400 || probe->kind == ImageFileKind::Image27C160) {
        // --encoding and --fade only shape a build, so giving them with an image is a usage error
        // rather than being ignored.
        if (args.encoding || args.fade) {
            return Usage(err, "--encoding and --fade build a project; " + TextForMessage(input) +
                                  " is an image, whose sounds are encoded already");
        }
        const Result<std::vector<ExportedKit>> kits =
            ExportImageKit(input, probe->bytes, args.output, options);
        // A 27C160 image can yield several kits, one per bank; each is reported in turn.
        if (!kits) return KitFailed(err, kits.status(), args.force);
        for (const ExportedKit& kit : *kits) SayKit(kit, out);
        return 0;
    }
    if (probe->kind == ImageFileKind::Wav) {
        return Failed(err, TextForMessage(input) +
                               " is a WAV file: export-kit takes an EPROM image or a project file");
    }
    // Any input that is neither an image nor a WAV is treated as a project, so --bank must be left
    // at 0.
    if (args.bank != 0) {
        return Usage(err, "--bank chooses a bank of a 27C160 image; " + TextForMessage(input) +
                              " is no image");
    }
    SlotTexts texts;
    if (!LoadProject(input, texts, err)) return 1;
    ImageBuildOptions build;
    if (!ChooseEncoding(args, build.encode.encoding, err)) return 1;
    // The project is built as build would build it: same encoding choice, same fade-on-cut, and
    // cut sounds reported through SayCut.
    build.encode.fadeCut = args.fade;
    build.onCut = [&](int slot, const SlotSound& sound) { SayCut(err, slot, sound); };
    int missing = 0;
    // A slot whose file fails is counted and left out of the kit, and the export continues.
    auto onFailed = [&](int slot, const std::string& why) {
        ++missing;
        err << "brevik-cli: " << KeyOfSlot(slot) << ": " << why << "; it is silent, so left out\n";
    };
    const Result<ExportedKit> kit =
        ExportProjectKit(input, texts, programFolder, args.output, options, onFailed, build);
    if (!kit) return KitFailed(err, kit.status(), args.force);
    SayKit(*kit, out);
    // The kit is already written and reported; missing files still end the command through Failed.
    if (missing > 0) {
        return Failed(err, MissingSlotFiles(missing) + ": the kit lacks " +
                               (missing == 1 ? "its sound" : "their sounds"));
    }
    return 0;
}

}  // namespace

// writesFolder is set because the output is a folder, one subfolder per bank for a 27C160 image.
CliCommand ExportKitCommand() {
    return {
        .name = "export-kit",
        .operands = {"IMAGE|PROJECT"},
        .options = {{ExportKitFormat, true},
                    {Output, true, "FOLDER"},
                    {Bank, false, "N"},
                    {Encoding, false},
                    {Fade, false},
                    {Force, false}},
        .description =
            "Write the chip's kit for a drum program, to play it before a chip is burned or from\n"
            "any image: each slot's sound exactly as the machine plays it (up to its last sound)\n"
            "becomes FOLDER/KEY.wav (31250 Hz mono 16-bit), keyed to its General MIDI drum note.\n"
            "hydrogen writes FOLDER/drumkit.xml: copy FOLDER into ~/.hydrogen/data/drumkits/\n"
            "and Hydrogen lists the kit, named after the folder. sfz writes FOLDER/FOLDER.sfz\n"
            "for any SFZ sampler, one one-shot region per slot. In both the closed and the open\n"
            "hi-hat end each other. Empty slots are left out and listed. A project is built in\n"
            "memory as build builds it (--encoding, --fade and a missing slot file as there);\n"
            "a 27C160 image's four banks go to FOLDER/bank1 ... FOLDER/bank4, or only bank N\n"
            "with --bank N. The folder gets all of its files or none, as for extract.",
        .run = [](const CliArgs& args,
                  const CliIo& io) { return ExportKit(args, io.out, io.err, io.programFolder); },
        .writesFolder = true,
        .examples = {{"brevik-cli export-kit kit.bin --format hydrogen -o R100Kit",
                      "Play a chip's kit in Hydrogen: copy R100Kit into "
                      "~/.hydrogen/data/drumkits."},
                     {"brevik-cli export-kit kit.ini --format sfz -o kit_sfz",
                      "Play a project's kit in an SFZ sampler before building the image."}}};
}

}  // namespace brevik

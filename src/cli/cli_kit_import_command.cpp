// kit: a drum kit the user already has (Hydrogen, SFZ, a folder of sounds) into a burnable kit.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "cli/cli_command_list.h"
#include "cli/cli_report.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/path_text.h"
#include "core/project/kit_mapping.h"
#ifdef BREVIK_HAS_KIT_IMPORT
#include "core/project/kit_import.h"
#endif

namespace brevik {

namespace {

using enum CliOption;

#ifdef BREVIK_HAS_KIT_IMPORT

// Rounds to the nearest millisecond: half of kSlotSampleRate is added before the integer division,
// so a remainder of half a millisecond or more rounds up. Working in 64 bits keeps samples × 1000
// from overflowing for long sounds.
std::string Milliseconds(std::uint64_t samples) {
    return std::to_string((samples * 1000 + kSlotSampleRate / 2) / kSlotSampleRate);
}

// Columns as wide as their widest cell, the last one unpadded.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
    // Rows may differ in length. widths grows to the longest row, and each column keeps its widest
    // cell.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Every cell but the last is padded to its column's width, plus two spaces. With a
            // width of 4, the cell "BD1" is followed by 3 spaces.
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

// Silent sounds are kept as they are and show no gain.
std::string GainText(const BalancedSound& sound) {
    if (sound.silent) return "silent, kept as it is";
    return DecimalText(sound.gainDb, 1, true) + " dB";
}

// ImportKit does the mapping, preparing, balancing and writing; this function only reports. Notes
// go to err. Out gets the slot table, the left-out instruments, the empty slots, a balance line
// and the written project.
int Kit(const CliArgs& args, std::ostream& out, std::ostream& err) {
    KitImportOptions options;
    options.mapFile = args.map;
    options.encoding = args.encoding;
    options.force = args.force;
    const Result<ImportedKit> kit = ImportKit(args.inputs[0], args.output, options);
    // The --force hint is added only for InTheWay and only when --force was not given.
    if (!kit) {
        const bool inTheWay = kit.Is(FailureKind::InTheWay);
        return Failed(
            err, kit.error() + (inTheWay && !args.force ? " (use --force to replace it)" : ""));
    }
    for (const std::string& note : kit->notes) err << "brevik-cli: " << note << "\n";
    std::vector<std::vector<std::string>> rows = {
        {"SLOT", "INSTRUMENT", "FILE", "LAYER", "BY", "KEPT OF LENGTH (ms)", "GAIN"}};
    // One row per filled slot. An instrument without a layer name shows "-", and the length column
    // reads kept ms "of" full ms.
    for (const ImportedSlot& slot : kit->slots) {
        rows.push_back({std::string(SlotTable[static_cast<std::size_t>(slot.choice.slot)].Key),
                        TextForMessage(slot.instrument), TextForMessage(slot.file),
                        slot.layer.empty() ? "-" : slot.layer, slot.basis,
                        Milliseconds(slot.keptSamples) + " of " + Milliseconds(slot.fullSamples),
                        GainText(slot.sound)});
    }
    out << Table(rows);
    // Instruments left out are listed one per line with their reason, or "none".
    if (kit->leftOut.empty()) {
        out << "left out: none\n";
    } else {
        out << "left out:\n";
        for (const auto& [instrument, why] : kit->leftOut) {
            out << "  " << TextForMessage(instrument) << ": " << why << "\n";
        }
    }
    std::string empty;
    // Empty slots are listed as space-separated keys, or "none".
    for (const int slot : kit->emptySlots) {
        empty +=
            (empty.empty() ? "" : " ") + std::string(SlotTable[static_cast<std::size_t>(slot)].Key);
    }
    out << "empty slots: " << (empty.empty() ? "none" : empty) << "\n";
    const BalanceSummary& s = kit->summary;
    // The balance line appears only when at least one sound was balanced, since all-silent kits
    // have no target to report. It reads like "balanced to -14.0 LUFS: 5 of 7 sounds reached it,
    // spanning 0.3 LU".
    if (s.sounds > 0) {
        out << "balanced to " << DecimalText(kit->targetLufs) << " LUFS: " << s.reached << " of "
            << s.sounds << " sound" << (s.sounds == 1 ? "" : "s") << " reached it, spanning "
            << DecimalText(s.ShownSpreadLu()) << " LU\n";
    }
    out << "wrote " << TextForMessage(kit->projectPath) << "\n";
    return 0;
}

#endif

// --list-map is answered before any import and needs no input. It therefore works even in builds
// without kit import.
int RunKit(const CliArgs& args, const CliIo& io) {
    if (args.listMap) {
        io.out << KitMapTableText();
        return 0;
    }
#ifdef BREVIK_HAS_KIT_IMPORT
    return Kit(args, io.out, io.err);
#else
    // Without BREVIK_HAS_KIT_IMPORT the command still exists but every import fails with this
    // message.
    return Failed(io.err,
                  "reading drum kits is not part of this build (it needs libsndfile, "
                  "libsoxr, pugixml and libarchive)");
#endif
}

}  // namespace

// run takes RunKit directly, since it already has the CliArgs and CliIo signature a command needs.
CliCommand KitCommand() {
    return {
        .name = "kit",
        .operands = {"SOURCE"},
        .options = {{Output, true, "FOLDER"},
                    {KitMap, false, "FILE"},
                    {Encoding, false},
                    {Force, false},
                    {ListMap, false}},
        .description =
            "Make a burnable kit from a drum kit: a Hydrogen drumkit (its folder, drumkit.xml or\n"
            "a .h2drumkit), an SFZ file or a folder of sound files. Each instrument goes to the\n"
            "slot its General MIDI drum note leads to, else its name does (kit --list-map alone\n"
            "prints both tables); --map FILE places sounds first, one 'SLOT = instrument name or\n"
            "file' a line. Of an instrument's velocity layers the one nearest full velocity is\n"
            "taken; of several sounds for one slot, the one its length loses least to, and the\n"
            "others go to the next free slots of their kind (three kicks fill BD1, BD2, BD3).\n"
            "Each sound is prepared for its slot as prepare --slot does, the kit is balanced as\n"
            "balance does, and FOLDER gets KEY.wav for each slot it fills and a project named\n"
            "after the kit (with --encoding, its [BUILD] Encoding), all or nothing, as for\n"
            "extract. Standard output shows the table of slots, the instruments left out and\n"
            "why, and the slots left empty. A sample outside the kit's folder, through '..', or\n"
            "an archive entry that is a link is refused; an SFZ file may have 8192 regions.",
        .run = RunKit,
        .writesFolder = true,
        .examples = {{"brevik-cli kit ~/drumkits/GMRockKit -o rock",
                      "A Hydrogen drumkit as a kit of slot sounds and a project, balanced."},
                     {"brevik-cli kit kit.sfz --map my.map -o kit_sfz",
                      "An SFZ kit, with some sounds placed by a map file."}},
        .alone = ListMap};
}

}  // namespace brevik

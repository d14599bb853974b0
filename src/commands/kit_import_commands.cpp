/*
 * Imports a drum kit into the slots. ImportDrumKit asks whether the source is a kit file or a
 * folder, reads it, maps its instruments to slots, and prepares the sounds, all under a busy
 * cursor. It then shows a table in which the user can change each slot's instrument, prepares the
 * sounds again if any row changed, asks for an output folder, writes the kit there and opens the
 * written project. The table lists only usable instruments, so TableIndexOf and ChangedMapping
 * translate between kit indices and table positions. Builds without BREVIK_HAS_KIT_IMPORT show
 * only a notice.
 */
#include "commands/kit_import_commands.h"

#include <algorithm>

#include "commands/dialog_requests.h"
#include "commands/folder_targets.h"
#include "commands/project_commands.h"
#include "core/eprom/slot_table.h"
#include "core/io/path_text.h"
#ifdef BREVIK_HAS_KIT_IMPORT
#include "core/io/atomic_file.h"
#include "core/project/kit_import.h"
#endif

namespace brevik {

namespace {

constexpr char kCaption[] = "Import Kit";

void Notice(Ui& ui, const std::string& text, Icon icon = Icon::None) {
    ui.dialogs.ShowMessage(text, kCaption, Buttons::Ok, icon);
}

#ifdef BREVIK_HAS_KIT_IMPORT

// The kit's instruments a slot can take (those with a sound to read), by kit index.
std::vector<std::size_t> UsableInstruments(const KitSource& kit) {
    // An instrument is usable only when LoudestLayer gives it a layer. A kit with an instrument
    // that has no sound therefore has table positions that differ from kit indices.
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < kit.instruments.size(); ++i) {
        if (LoudestLayer(kit.instruments[i])) usable.push_back(i);
    }
    return usable;
}

int TableIndexOf(const std::vector<std::size_t>& usable, std::size_t instrument) {
    const auto at = std::find(usable.begin(), usable.end(), instrument);
    // Gives -1 when the instrument is not usable; ChangedMapping treats a negative pick as no
    // instrument for the slot.
    return at == usable.end() ? -1 : static_cast<int>(at - usable.begin());
}

KitTable TableOf(const KitSource& kit, const std::vector<std::size_t>& usable,
                 const ImportedKit& prepared) {
    KitTable table;
    table.kitName = kit.name;
    for (const std::size_t i : usable) {
        const KitInstrument& instrument = kit.instruments[i];
        table.instruments.push_back(instrument.name);
        // The dereference only runs for instruments that UsableInstruments accepted.
        table.files.push_back(instrument.layers[*LoudestLayer(instrument)].file);
    }
    for (const ImportedSlot& slot : prepared.slots) {
        table.rows.push_back({slot.choice.slot, TableIndexOf(usable, slot.choice.instrument),
                              slot.file, slot.layer, slot.basis, KeptOfLengthText(slot),
                              GainText(slot.sound)});
    }
    for (const auto& [instrument, why] : prepared.leftOut) {
        // The table's lists place it here, not a map file.
        std::string shown = why;
        const std::string byMap = "(use --map to place it)";
        // Only that exact trailing hint is replaced; any other reason is shown as it stands.
        if (shown.ends_with(byMap)) {
            shown.replace(shown.size() - byMap.size(), byMap.size(), "(pick it for a slot above)");
        }
        table.leftOut.push_back(instrument + ": " + shown);
    }
    for (const int slot : prepared.emptySlots) {
        table.emptySlots.emplace_back(SlotTable[static_cast<std::size_t>(slot)].Key);
    }
    table.notes = prepared.notes;
    const BalanceSummary& s = prepared.summary;
    // The balance line is set only when at least one sound was balanced.
    if (s.sounds > 0) {
        table.balance = "Balanced to " + DecimalText(prepared.targetLufs) +
                        " LUFS: " + std::to_string(s.reached) + " of " + std::to_string(s.sounds) +
                        " sound" + (s.sounds == 1 ? "" : "s") + " reached it, spanning " +
                        DecimalText(s.ShownSpreadLu()) + " LU.";
    }
    return table;
}

// The mapping with the user's rows: a row changed takes its instrument's loudest sound, a row
// set to none leaves its slot empty; an instrument no slot holds any more is left out.
KitMapping ChangedMapping(const KitSource& kit, const std::vector<std::size_t>& usable,
                          const KitMapping& mapping, const std::vector<int>& rows) {
    KitMapping changed;
    for (std::size_t r = 0; r < mapping.choices.size(); ++r) {
        const KitChoice& was = mapping.choices[r];
        // When there are fewer rows than choices, the remaining choices keep their original
        // instrument.
        const int pick = r < rows.size() ? rows[r] : TableIndexOf(usable, was.instrument);
        // A pick of none or out of range drops the choice, so its slot ends up in emptySlots
        // below.
        if (pick < 0 || static_cast<std::size_t>(pick) >= usable.size()) continue;
        const std::size_t instrument = usable[static_cast<std::size_t>(pick)];
        // An unchanged row keeps the original choice, including its layer and basis.
        if (instrument == was.instrument) {
            changed.choices.push_back(was);
            continue;
        }
        KitChoice choice;
        choice.slot = was.slot;
        choice.instrument = instrument;
        choice.layer = *LoudestLayer(kit.instruments[instrument]);
        choice.basis = KitChoiceBasis::Map;
        choice.preferredSlot = was.slot;
        changed.choices.push_back(choice);
    }
    auto placed = [&](std::size_t instrument) {
        return std::any_of(changed.choices.begin(), changed.choices.end(),
                           [&](const KitChoice& c) { return c.instrument == instrument; });
    };
    for (std::size_t i = 0; i < kit.instruments.size(); ++i) {
        if (placed(i)) continue;
        const auto before = std::find_if(mapping.leftOut.begin(), mapping.leftOut.end(),
                                         [&](const KitLeftOut& l) { return l.instrument == i; });
        // An instrument that was already left out keeps its original reason; otherwise the user's
        // table took it out.
        if (before != mapping.leftOut.end()) {
            changed.leftOut.push_back(*before);
        } else {
            changed.leftOut.push_back({i, "taken out of its slot by you"});
        }
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (std::none_of(changed.choices.begin(), changed.choices.end(),
                         [&](const KitChoice& c) { return c.slot == slot; })) {
            changed.emptySlots.push_back(slot);
        }
    }
    return changed;
}

bool SameRows(const KitMapping& mapping, const std::vector<std::size_t>& usable,
              const std::vector<int>& rows) {
    // A different row count never counts as the same, so a mismatch always leads to preparing
    // again.
    if (rows.size() != mapping.choices.size()) return false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] != TableIndexOf(usable, mapping.choices[r].instrument)) return false;
    }
    return true;
}

#endif

}  // namespace

#ifdef BREVIK_HAS_KIT_IMPORT

void ImportDrumKit(AppState& state) {
    Ui& ui = state.ui;
    const std::optional<int> pick =
        ui.dialogs.AskChoice(kCaption, "Import a drum kit from:",
                             {"A kit file: a Hydrogen drumkit.xml or .h2drumkit, or an .sfz",
                              "A folder: a Hydrogen drumkit's, or one of sound files"});
    if (!pick) return;
    const bool folderKit = *pick == 1;
    const std::optional<std::string> path = ui.dialogs.RunFileDialog(
        DialogRequest(state, folderKit ? FileDialog::OpenKitFolder : FileDialog::OpenKit));
    // An empty path is treated the same as a cancel.
    if (!path || path->empty()) return;
    // The next kit is looked for beside this one.
    state.folders.ImportKit = FolderPart(*path);

    // Placeholders, assigned inside the busy scope and checked after the cursor is restored.
    Result<KitSource> kit = Failure("");
    Result<KitMapping> mapping = Failure("");
    Result<ImportedKit> prepared = Failure("");
    {
        BusyCursor busy(ui);
        kit = ReadKitSource(*path);
        if (kit) mapping = MapKit(*kit, {});
        // Prepared only when at least one instrument maps to a slot.
        if (mapping && !mapping->choices.empty())
            prepared = PrepareImportedKit(*kit, *mapping, *path);
    }
    if (!kit) return Notice(ui, "Operation failed. " + kit.error(), Icon::Warning);
    if (!mapping) return Notice(ui, "Operation failed. " + mapping.error(), Icon::Warning);
    if (mapping->choices.empty()) {
        return Notice(ui, "No instrument of " + *path + " leads to a slot.", Icon::Warning);
    }
    if (!prepared) return Notice(ui, "Operation failed. " + prepared.error(), Icon::Warning);

    const std::vector<std::size_t> usable = UsableInstruments(*kit);
    const std::optional<std::vector<int>> rows =
        ui.dialogs.RunKitImportDialog(TableOf(*kit, usable, *prepared));
    if (!rows) return;
    // Prepares again only when the user changed a row, so an unchanged table reuses the first
    // preparation.
    if (!SameRows(*mapping, usable, *rows)) {
        const KitMapping changed = ChangedMapping(*kit, usable, *mapping, *rows);
        // When every row is set to none, nothing is written.
        if (changed.choices.empty()) return Notice(ui, "No slot was left with a sound to import.");
        BusyCursor busy(ui);
        prepared = PrepareImportedKit(*kit, changed, *path);
        if (!prepared) return Notice(ui, "Operation failed. " + prepared.error(), Icon::Warning);
    }

    const std::optional<std::string> folder =
        ui.dialogs.AskText(kCaption, "Folder for the kit's sounds and its project file:",
                           JoinPath(state.paths.InstrumentsDir, kit->name));
    if (!folder || folder->empty()) return;
    std::vector<std::string> targets;
    // Targets are one "<slot key>.wav" per prepared slot plus "<kit name>.ini", for the check of
    // what the folder already holds.
    for (const ImportedSlot& slot : prepared->slots) {
        targets.push_back(JoinPath(
            *folder,
            std::string(SlotTable[static_cast<std::size_t>(slot.choice.slot)].Key) + ".wav"));
    }
    targets.push_back(JoinPath(*folder, kit->name + ".ini"));
    KitImportOptions options;
    // options.force is handed to the folder check before WriteImportedKit reads it.
    if (!MayWriteIntoFolder(ui, prepared->inputs, *folder, targets, "of the imported kit", kCaption,
                            options.force)) {
        return;
    }
    {
        BusyCursor busy(ui);
        if (Status written = WriteImportedKit(*prepared, *folder, options); !written) {
            return Notice(ui, "Operation failed. " + written.error(), Icon::Warning);
        }
    }
    // The imported kit becomes the open project.
    OpenProjectFile(state, prepared->projectPath);
    const std::size_t n = prepared->slots.size();
    ui.view.SetStatusText("Imported " + std::to_string(n) + " sound" + (n == 1 ? "" : "s") +
                          " of " + kit->name + ": " + prepared->projectPath);
}

#else

void ImportDrumKit(AppState& state) {
    // Without BREVIK_HAS_KIT_IMPORT the command only tells the user that kit reading is missing
    // from the build.
    Notice(state.ui, "Reading drum kits is not part of this build.");
}

#endif

}  // namespace brevik

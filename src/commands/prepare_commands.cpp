/*
 * Prepares a sound into a new WAV file and then fills the slot through FillSlotFromFile, so the
 * ordinary sound check still runs on the copy. PrepareAndFill does the work: the preparation
 * dialog, the target name, the own-source and overwrite checks, the conversion, then the fill and
 * a status line about what was lost. The two entry points only find the source, one by a file
 * dialog and the other from the slot's text. Without BREVIK_HAS_PREPARE, only a notice remains.
 */
#include "commands/prepare_commands.h"

#include "commands/dialog_requests.h"
#include "commands/slot_commands.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif

namespace brevik {

namespace {

void Notice(Ui& ui, const std::string& text, const std::string& caption) {
    ui.dialogs.ShowMessage(text, caption, Buttons::Ok, Icon::None);
}

#ifdef BREVIK_HAS_PREPARE
// Asks before a preparation replaces a file: names it and every other slot that plays it,
// whose sound would change with it.
std::string OverwriteQuestion(AppState& state, int slot, const std::string& target) {
    // Collects the captions of the other non-empty slots whose resolved file is the target, joined
    // by ", ", so two such slots read "<first>, <second>".
    std::string users;
    for (int other = 0; other < SlotCount; ++other) {
        const std::string text = state.ui.view.SlotText(other);
        if (other == slot || text.empty()) continue;
        if (!SameFile(ResolveSlotPath(text, state.programFolder), target)) continue;
        users += (users.empty() ? "" : ", ") +
                 std::string(SlotTable[static_cast<std::size_t>(other)].Caption);
    }
    std::string question = "WAV file \"" + FileNamePart(target) + "\" already exists";
    if (!users.empty()) question += " and is the sound of " + users;
    return question + ". Overwrite?";
}
#endif

}  // namespace

bool PrepareAndFill(AppState& state, int slot, const std::string& sourcePath) {
    Ui& ui = state.ui;
#ifdef BREVIK_HAS_PREPARE
    std::optional<PrepareChoice> choice = ui.dialogs.RunPrepareDialog(sourcePath, slot);
    if (!choice) return false;
    const SoundSlot& s = SlotTable[static_cast<std::size_t>(slot)];
    // Without a remembered instruments folder, the copy goes beside its source.
    std::string folder =
        state.paths.InstrumentsDir.empty() ? FolderPart(sourcePath) : state.paths.InstrumentsDir;
    // Only fitToSlot passes the slot's key into the name; otherwise the key is empty.
    std::string target = JoinPath(folder, PreparedName(sourcePath, choice->fitToSlot ? s.Key : ""));
    // Both tests are needed: an identical string is caught at once, and SameFile catches the same
    // file reached by another path or link.
    if (target == sourcePath || SameFile(target, sourcePath)) {
        Notice(ui, "The prepared sound would replace its own source:\n" + sourcePath, "Error");
        return false;
    }
    // The question is asked only when a file is there to replace; any answer but OK stops before
    // anything is written.
    if (FileToReplaceAt(target) &&
        ui.dialogs.ShowMessage(OverwriteQuestion(state, slot, target), "Confirm Overwrite",
                               Buttons::OkCancel, Icon::Warning) != Answer::Ok) {
        return false;
    }
    PrepareOptions options;
    // Options not chosen keep PrepareOptions' defaults; the pitch is always passed on.
    if (choice->normalize) options.normalizeDbfs = choice->normalizeDbfs;
    if (choice->fitToSlot) options.fitBytes = s.CapacityBytes;
    options.pitchSemitones = choice->pitchSemitones;
    Status prepared;
    PrepareReport report;
    {
        // The block ends the busy cursor before any notice appears.
        BusyCursor busy(ui);
        prepared = PrepareSound(sourcePath, target, options, &report);
    }
    if (!prepared) {
        Notice(ui, "Could not prepare the sound.\n" + prepared.error(), "Error");
        return false;
    }
    // Captured before the fill, because the fill's RememberInstrumentsDir may change
    // InstrumentsDir to the copy's folder.
    const std::string instrumentsDir = state.paths.InstrumentsDir;
    // When the check refuses the copy, the slot keeps its old text while the prepared file stays
    // written.
    if (!FillSlotFromFile(state, slot, target)) return false;
    // What was lost, in the status bar: a box would stop every preparation that clips a little.
    std::string lost = CutText(report.shape, s.Key);
    if (report.shape.clipped > 0) {
        lost += (lost.empty() ? "" : "; ") + ClippedText(report.shape) +
                (choice->normalize ? "" : " (Normalise peak to -1 dBFS keeps them)");
    }
    // With nothing lost, the status bar keeps whatever the fill put there.
    if (lost.empty()) return true;
    std::string status = "Prepared " + FileNamePart(target) + ": " + lost;
    // The new Instruments Dir the slot's filling showed stays in view.
    if (state.paths.InstrumentsDir != instrumentsDir) {
        status = "Instruments Dir: " + state.paths.InstrumentsDir + ". " + status;
    }
    ui.view.SetStatusText(status);
    return true;
#else
    (void)slot;
    (void)sourcePath;
    Notice(ui, "Preparing sounds is not part of this build.", "Prepare Sound");
    return false;
#endif
}

// The folder is remembered before preparing, so it holds even when the preparation dialog is
// cancelled.
void PrepareSoundForSlot(AppState& state, int slot) {
    std::optional<std::string> chosen =
        state.ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenAnySound));
    if (!chosen) return;
    state.folders.OpenAnySound = FolderPart(*chosen);
    PrepareAndFill(state, slot, *chosen);
}

// The slot's text is resolved against the program folder before it is used as the source.
void PrepareSlotSound(AppState& state, int slot) {
    const std::string text = state.ui.view.SlotText(slot);
    if (text.empty()) return;
    PrepareAndFill(state, slot, ResolveSlotPath(text, state.programFolder));
}

}  // namespace brevik

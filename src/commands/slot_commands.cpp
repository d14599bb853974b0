/*
 * Slot commands work on the slot rows' texts and gauges. Choosing a sound runs CheckSoundFile,
 * which first converts a raw u-law file to a WAV beside it and then shows each header note in
 * turn. Only an accepted path reaches the edit box, the gauge and the remembered instruments
 * folder. Play hands a WAV file to the player, while Play as Encoded analyses the slot as the
 * image would, writes what would be heard to a preview WAV and plays that. The sample rate entry
 * for the u-law dialog is also parsed here.
 */
#include "commands/slot_commands.h"

#include <filesystem>

#include "commands/dialog_requests.h"
#include "commands/own_input_guard.h"
#include "commands/startup_commands.h"
#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_mark.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// The questions stop the check on anything but OK; the notes only inform.
struct NoteBox {
    // Title of the message box.
    const char* caption;
    // OkCancel marks the note as a question that can stop the check.
    Buttons buttons;
    Icon icon;
};

// Both errors ask OK/Cancel, so the user may still accept the file; the rate and metadata notes
// only offer OK.
NoteBox BoxFor(SoundNote note) {
    switch (note) {
        case SoundNote::NotMonoPcm:
            return {"Error", Buttons::OkCancel, Icon::Question};
        case SoundNote::RateNot31250:
            return {"Please Note", Buttons::Ok, Icon::Information};
        case SoundNote::TooLong:
            return {"Error", Buttons::OkCancel, Icon::Question};
        case SoundNote::Metadata:
            return {"Warning", Buttons::Ok, Icon::Information};
    }
    // Reached only for a value outside the listed notes: a box with no caption that cannot stop
    // the check.
    return {"", Buttons::Ok, Icon::None};
}

// A raw u-law file becomes a WAV file beside it, at the rate the user enters. The WAV file's
// path, or none when cancelled or failed.
std::optional<std::string> ImportUlaw(AppState& state, const std::string& path) {
    Ui& ui = state.ui;
    // The target is the source's name with ".wav" in the same folder.
    std::string target = ReplaceExtension(path, ".wav");
    // This is checked before any dialog, so a target that is the source itself is refused without
    // asking for a rate.
    if (RefuseOwnInput(ui, target, {path}, "Error")) return std::nullopt;
    std::optional<std::uint32_t> rate = ui.dialogs.RunSampleRateDialog();
    if (!rate) return std::nullopt;
    if (FileToReplaceAt(target) &&
        ui.dialogs.ShowMessage("WAV file with this name already exists. Overwrite?",
                               "Confirm Overwrite", Buttons::OkCancel,
                               Icon::Warning) != Answer::Ok) {
        return std::nullopt;
    }
    // A failed conversion ends the check: an older file at the target is never taken instead.
    if (!ConvertUlawFile(path, target, *rate)) {
        ui.dialogs.ShowMessage("Could not convert the u-law file to WAV!", "Error", Buttons::Ok,
                               Icon::None);
        return std::nullopt;
    }
    return target;
}

}  // namespace

std::optional<std::string> CheckSoundFile(AppState& state, const std::string& path,
                                          std::uint32_t capacityBytes) {
    Ui& ui = state.ui;
    std::optional<std::string> checked = path;
    // After an import, the header check below reads the new WAV file, not the raw one.
    if (IsUlawFileName(path)) checked = ImportUlaw(state, path);
    if (!checked) return std::nullopt;

    SoundHeaderCheck check = CheckSoundHeader(*checked, capacityBytes);
    if (!check.opened) {
        ui.dialogs.ShowMessage("Unable to open WAV file!", "Error", Buttons::Ok, Icon::None);
        return std::nullopt;
    }
    // Notes are shown in the order given; the first question answered with anything but OK stops
    // the check, and later notes are not shown.
    for (SoundNote note : check.notes) {
        NoteBox box = BoxFor(note);
        Answer answer =
            ui.dialogs.ShowMessage(SoundNoteText(note), box.caption, box.buttons, box.icon);
        if (box.buttons == Buttons::OkCancel && answer != Answer::Ok) return std::nullopt;
    }
    // For a u-law file this is the converted WAV path, which is what the slot then holds.
    return checked;
}

void RememberInstrumentsDir(AppState& state) {
    std::string folder = FolderPart(state.lastInstrFile);
    // The case-insensitive compare keeps the same folder spelled in other case from rewriting the
    // settings.
    if (EqualsIgnoreAsciiCase(folder, state.paths.InstrumentsDir)) return;
    state.paths.InstrumentsDir = folder;
    state.folders.OpenInstr = folder;
    state.ui.view.SetStatusText("Instruments Dir: " + folder);
    WriteSettings(state);
}

void BrowseSlot(AppState& state, int slot) {
    std::optional<std::string> chosen =
        state.ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenInstr));
    if (chosen) FillSlotFromFile(state, slot, *chosen);
}

bool FillSlotFromFile(AppState& state, int slot, const std::string& path) {
    // Set before the check so RememberInstrumentsDir sees this file's folder; it stays set even
    // when the check refuses the file.
    state.lastInstrFile = path;
    const std::uint32_t capacity = SlotTable[static_cast<std::size_t>(slot)].CapacityBytes;
    std::optional<std::string> checked = CheckSoundFile(state, path, capacity);
    if (!checked) return false;
    state.ui.view.SetSlotText(slot, *checked);
    // The gauge compares the accepted file's size, not the chosen one's, with the slot's capacity.
    state.ui.view.SetSlotGauge(slot, GaugePercent(FileSizeOf(*checked), capacity));
    RememberInstrumentsDir(state);
    return true;
}

void PlaySlot(AppState& state, int slot) {
    std::string text = state.ui.view.SlotText(slot);
    // The extension is lowered first, so ".WAV" plays too; empty text has no extension and plays
    // nothing.
    if (ToLowerAscii(FileNameExtension(text)) == ".wav") state.ui.dialogs.PlaySound(text);
}

void PlayAsEncoded(AppState& state, int slot) {
    const SoundSlot& s = SlotTable[static_cast<std::size_t>(slot)];
    const std::string text = state.ui.view.SlotText(slot);
    if (text.empty()) return;  // nothing to play, as Play on an empty slot
    // Analysed with the project's encoding, so the preview matches what the image will hold.
    SlotReport report = AnalyzeSlot(s, text, state.programFolder, state.encoding);
    // A sound that cannot be heard is named with the reason, never answered with silence.
    const std::string cannot = "Cannot play " + std::string(s.Caption) + " as encoded.\n";
    auto tell = [&](const std::string& why) {
        state.ui.dialogs.ShowMessage(cannot + why, "Play as Encoded", Buttons::Ok, Icon::Warning);
    };
    // Checked in this order: missing file, a sound that would play as noise, then no samples to
    // hear.
    if (report.missing) return tell(report.missingWhy);
    const std::string path = ResolveSlotPath(text, state.programFolder);
    const SlotMark mark = MarkSlotFile(s, text, state.programFolder);
    if (mark.playsAsNoise) {
        return tell(TextForMessage(path) + " is " + SampleFormText(mark.chunks) +
                    ", not a slot sound: the machine would play it as noise. Prepare Sound for "
                    "Slot makes a copy that plays.");
    }
    if (report.heard.empty()) {
        return tell(TextForMessage(path) + " holds no samples after its first 44 bytes.");
    }
    std::string folder = state.previewFolder;
    // With no preview folder set, the system's temporary folder is used.
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    // One preview file per slot key, written over on the next play of the same slot.
    std::string wav = JoinPath(folder, "brevik-encoded-" + std::string(s.Key) + ".wav");
    // The preview is made from the slot's sound, which it must never replace.
    const InputPaths source{ResolveSlotPath(state.ui.view.SlotText(slot), state.programFolder)};
    if (Status written = WriteMonoWav(wav, source, kSlotSampleRate, report.heard); !written) {
        state.ui.dialogs.ShowMessage(written.error(), "Error", Buttons::Ok, Icon::None);
        return;
    }
    state.ui.dialogs.PlaySound(wav);
}

void RemoveSlot(AppState& state, int slot) {
    state.ui.view.SetSlotText(slot, "");
    state.ui.view.SetSlotGauge(slot, 0);
}

bool ParseSampleRateEntry(const std::string& text, std::uint32_t& rate) {
    // Exactly five characters, each a digit: "31250" builds 3, 31, 312, 3125, 31250.
    if (text.size() != 5) return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Only the lower bound needs a test, since five digits stop at 99999.
    if (value < kLowestUlawRate) return false;  // five digits stay at or under the highest
    rate = value;
    return true;
}

}  // namespace brevik

namespace brevik {

// The caller keeps the dialog open on false.
bool AcceptSampleRateEntry(Dialogs& dialogs, const std::string& text, std::uint32_t& rate) {
    // Five zeros, a leading zero or an incomplete entry would make a WAV file no player takes.
    if (ParseSampleRateEntry(text, rate)) return true;
    dialogs.ShowMessage("Please enter a sample rate from " + UlawRateRangeText() + " Hz.",
                        "Choose Sample Rate", Buttons::Ok, Icon::Warning);
    return false;
}

}  // namespace brevik

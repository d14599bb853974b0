#include "commands/prepare_commands.h"

#include <filesystem>

#include "commands/dialog_requests.h"
#include "commands/project_commands.h"
#include "commands/startup_commands.h"
#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif

namespace brevik {

namespace {

constexpr char kPrepareCaption[] = "Prepare Sound";

void Notice(Ui& ui, const std::string& text, const std::string& caption) {
    ui.dialogs.ShowMessage(text, caption, Buttons::Ok, Icon::None);
}

bool IsReadySlotFile(const std::string& path, const SoundSlot& slot) {
    // Only a WAV file's header is worth reading.
    if (ToLowerAscii(FileNameExtension(path)) != ".wav") return false;
    return IsReadySlotSound(path, CheckSoundHeader(path, slot.CapacityBytes));
}

bool IsUlaw(const std::string& path) {
    return IsUlawFileName(path);
}

bool IsProject(const std::string& path) {
    return ToLowerAscii(FileNameExtension(path)) == ".ini";
}

#ifdef BREVIK_HAS_PREPARE
// Asks before a preparation replaces a file: names it and every other slot that plays it,
// whose sound would change with it.
std::string OverwriteQuestion(AppState& state, int slot, const std::string& target) {
    std::string users;
    for (int other = 0; other < SlotCount; ++other) {
        const std::string text = state.ui.view.SlotText(other);
        if (other == slot || text.empty()) continue;
        if (!SameFile(ResolveSlotPath(text, state.programFolder), target)) continue;
        users += (users.empty() ? "" : ", ") + std::string(SlotTable[other].Caption);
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
    std::string folder =
        state.paths.InstrumentsDir.empty() ? FolderPart(sourcePath) : state.paths.InstrumentsDir;
    std::string target =
        JoinPath(folder, PreparedName(sourcePath, choice->fitToSlot ? SlotTable[slot].Key : ""));
    if (target == sourcePath || SameFile(target, sourcePath)) {
        Notice(ui, "The prepared sound would replace its own source:\n" + sourcePath, "Error");
        return false;
    }
    if (FileToReplaceAt(target) &&
        ui.dialogs.ShowMessage(OverwriteQuestion(state, slot, target), "Confirm Overwrite",
                               Buttons::OkCancel, Icon::Warning) != Answer::Ok) {
        return false;
    }
    PrepareOptions options;
    if (choice->normalize) options.normalizeDbfs = choice->normalizeDbfs;
    if (choice->fitToSlot) options.fitBytes = SlotTable[slot].CapacityBytes;
    Status prepared;
    {
        BusyCursor busy(ui);
        prepared = PrepareSound(sourcePath, target, options);
    }
    if (!prepared) {
        Notice(ui, "Could not prepare the sound.\n" + prepared.error(), "Error");
        return false;
    }
    return FillSlotFromFile(state, slot, target);
#else
    (void)slot;
    (void)sourcePath;
    Notice(ui, "Preparing sounds is not part of this build.", kPrepareCaption);
    return false;
#endif
}

void PrepareSoundForSlot(AppState& state, int slot) {
    std::optional<std::string> chosen =
        state.ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenAnySound));
    if (!chosen) return;
    state.folders.OpenAnySound = FolderPart(*chosen);
    PrepareAndFill(state, slot, *chosen);
}

void DropFiles(AppState& state, int slot, const std::vector<std::string>& paths) {
    Ui& ui = state.ui;
    if (paths.size() == 1 && IsProject(paths[0])) {
        OpenProjectFile(state, paths[0]);
        return;
    }
    if (slot < 0) return;
    for (const std::string& path : paths) {
        if (slot >= SlotCount) break;
        if (KindOf(path) == FileKind::Folder) {
            Notice(ui, "A folder cannot go into a slot:\n" + path, "Error");
            continue;  // the slot stays free for the next file
        }
        const SoundSlot& target = SlotTable[slot];
        bool offer =
            KindOf(path) == FileKind::Regular && !IsUlaw(path) && !IsReadySlotFile(path, target);
        Answer answer = Answer::UseAsIs;
        if (offer) {
            answer = ui.dialogs.ShowMessage(
                "\"" + FileNamePart(path) +
                    "\" is not a 16-bit mono WAV file at 31250 Hz that fits " +
                    std::string(target.Caption) +
                    ".\nPrepare a copy that does, or use the file as it is?",
                kPrepareCaption, Buttons::PrepareUseAsIsCancel, Icon::Question);
        }
        // Cancel ends the drop here: this file and the ones after it stay out of the slots.
        if (answer == Answer::Cancel) return;
        if (answer == Answer::Prepare) {
            PrepareAndFill(state, slot, path);
        } else {
            FillSlotFromFile(state, slot, path);
        }
        ++slot;
    }
}

void PlayAsEncoded(AppState& state, int slot) {
    SlotReport report =
        AnalyzeSlot(SlotTable[slot], state.ui.view.SlotText(slot), state.programFolder);
    if (report.heard.empty()) return;  // nothing would sound, as Play on an empty slot
    std::string folder = state.previewFolder;
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    std::string wav =
        JoinPath(folder, "brevik-encoded-" + std::string(SlotTable[slot].Key) + ".wav");
    // The preview is made from the slot's sound, which it must never replace.
    const InputPaths source{ResolveSlotPath(state.ui.view.SlotText(slot), state.programFolder)};
    if (Status written = WriteMonoWav(wav, source, kSlotSampleRate, report.heard); !written) {
        Notice(state.ui, written.error(), "Error");
        return;
    }
    state.ui.dialogs.PlaySound(wav);
}

std::vector<SlotReport> OverviewReports(AppState& state) {
    std::vector<SlotReport> reports;
    reports.reserve(SlotCount);
    for (int i = 0; i < SlotCount; ++i) {
        reports.push_back(
            AnalyzeSlot(SlotTable[i], state.ui.view.SlotText(i), state.programFolder));
    }
    return reports;
}

}  // namespace brevik

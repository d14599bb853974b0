#include "commands/project_commands.h"

#include "commands/dialog_requests.h"
#include "commands/kit_audition_commands.h"
#include "commands/startup_commands.h"
#include "core/audio/sound_check.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

SlotTexts ReadSlots(Ui& ui) {
    SlotTexts texts;
    for (int i = 0; i < SlotCount; ++i) texts[static_cast<std::size_t>(i)] = ui.view.SlotText(i);
    return texts;
}

void ClearSlots(Ui& ui) {
    for (int i = 0; i < SlotCount; ++i) ui.view.SetSlotText(i, "");
    for (int i = 0; i < SlotCount; ++i) ui.view.SetSlotGauge(i, 0);
}

}  // namespace

void SaveProject(AppState& state) {
    Ui& ui = state.ui;
    std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::SaveProject));
    if (!chosen) return;
    if (FileToReplaceAt(*chosen) &&
        ui.dialogs.ShowMessage("File already exists. Overwrite?", "Confirm Overwrite",
                               Buttons::OkCancel, Icon::Warning) != Answer::Ok) {
        return;
    }
    SlotTexts texts = ReadSlots(ui);
    const SlotTexts typed = texts;
    // The boxes show the shortened paths from now on, even when the file cannot be written.
    auto showShortened = [&] {
        for (int i = 0; i < SlotCount; ++i) {
            const auto s = static_cast<std::size_t>(i);
            if (texts[s] != typed[s]) ui.view.SetSlotText(i, texts[s]);
        }
    };
    // The project keeps the kit's pattern beside the slots; a project whose own pattern the
    // grid could not show keeps that one, for the user to mend, not a grid it never held.
    const KitPattern pattern = PatternOfGrid(state.kit);
    const bool keepPattern =
        !state.kitPatternNotShown.empty() &&
        (*chosen == state.kitPatternNotShown || SameFile(*chosen, state.kitPatternNotShown));
    try {
        SaveProjectFile(*chosen, texts, state.programFolder, keepPattern ? nullptr : &pattern,
                        state.encoding);
    } catch (...) {
        showShortened();
        throw;
    }
    showShortened();
    state.projectFile = *chosen;
    state.paths.ProjectsDir = FolderPart(*chosen);
    state.folders.OpenProject = state.paths.ProjectsDir;
    ui.view.SetStatusText("Projects Dir: " + state.paths.ProjectsDir);
    WriteSettings(state);
}

void OpenProject(AppState& state) {
    std::optional<std::string> chosen =
        state.ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenProject));
    if (chosen) OpenProjectFile(state, *chosen);
}

void OpenProjectFile(AppState& state, const std::string& path) {
    Ui& ui = state.ui;
    state.balanceUndo.reset();  // another kit: Undo Balance would bring back the old one
    SlotTexts texts = ReadSlots(ui);
    Status loaded = LoadProjectFile(path, texts);
    if (loaded) {
        ClearSlots(ui);
        for (int i = 0; i < SlotCount; ++i) {
            ui.view.SetSlotText(i, texts[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < SlotCount; ++i) {
            const auto s = static_cast<std::size_t>(i);
            ui.view.SetSlotGauge(i, GaugePercent(FileSizeOf(texts[s]), SlotTable[s].CapacityBytes));
        }
        state.projectFile = path;
        LoadKitFromProject(state, path);
        // A value this Brevik does not know builds as the machine's own encoder would.
        const Result<SampleEncoding> encoding = LoadProjectEncoding(path);
        state.encoding = encoding ? *encoding : kDefaultEncoding;
    } else if (!loaded.Is(FailureKind::Missing)) {
        ui.dialogs.ShowMessage("Unable to read project file:\n" + path, "Error", Buttons::Ok,
                               Icon::None);
    }
    state.paths.ProjectsDir = FolderPart(path);
    state.folders.SaveProject = state.paths.ProjectsDir;
    ui.view.SetStatusText("Projects Dir: " + state.paths.ProjectsDir);
    WriteSettings(state);
}

void NewProject(AppState& state) {
    state.balanceUndo.reset();
    ClearSlots(state.ui);
    state.encoding = kDefaultEncoding;
}

}  // namespace brevik

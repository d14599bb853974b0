#include "commands/startup_commands.h"

#include "core/io/file_system.h"

namespace brevik {

void FormCreate(AppState& state, const std::string& documentsDir) {
    AppPaths& paths = state.paths;
    paths = MakeWorkingFolders(documentsDir);
    if (!paths.AppFolder.empty()) {
        state.ui.view.SetStatusText("User's Document Path: " + paths.AppFolder);
        state.folders.OpenInstr = paths.InstrumentsDir;
        state.folders.OpenProject = state.folders.SaveProject = paths.ProjectsDir;
        state.folders.SaveBINFile = state.folders.OpenBIN = paths.OutputDir;
    }
    // Stored folders replace the defaults key by key; the status text stays.
    SettingsRead read = ReadSettings(paths);
    if (read.InstrumentsDir) state.folders.OpenInstr = paths.InstrumentsDir;
    if (read.ProjectsDir) state.folders.OpenProject = state.folders.SaveProject = paths.ProjectsDir;
    if (read.OutputDir) state.folders.SaveBINFile = state.folders.OpenBIN = paths.OutputDir;
}

void WriteSettings(AppState& state) {
    WriteSettings(state.paths);
}

void OpenHelpDocument(AppState& state, const std::string& documentName) {
    std::string path = state.programFolder + documentName;
    // A launcher reports success as soon as it starts, so a missing document is caught here.
    bool opened = KindOf(path) == FileKind::Regular && state.ui.dialogs.OpenDocument(path);
    if (!opened) {
        state.ui.dialogs.ShowMessage("ERROR: Could not find the file \"" + documentName + "\".",
                                     "Brevik Help", Buttons::Ok, Icon::None);
    }
}

}  // namespace brevik

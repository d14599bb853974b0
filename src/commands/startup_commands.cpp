#include "commands/startup_commands.h"

#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

void FormCreate(AppState& state, const std::string& documentsDir) {
    AppPaths& paths = state.paths;
    paths = MakeWorkingFolders(documentsDir);
    if (!paths.FolderProblem.empty()) {
        // Said once: the dialogs then start where the system starts them, not in a folder
        // that is not there, and the status bar shows none.
        state.ui.dialogs.ShowMessage("Brevik's working folders cannot be created in " +
                                         TextForMessage(paths.AppFolder) + ":\n" +
                                         paths.FolderProblem,
                                     "Brevik", Buttons::Ok, Icon::Warning);
    } else if (!paths.AppFolder.empty()) {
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

std::vector<std::string> HelpDocumentFolders(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    // The folder above the program's: FolderPart first drops the trailing separator.
    const std::string prefix = FolderPart(FolderPart(programFolder));
    if (prefix.empty()) return {programFolder};
    return {programFolder, JoinPath(JoinPath(JoinPath(prefix, "share"), "brevik"), "")};
}

void OpenHelpDocument(AppState& state, const std::string& documentName) {
    std::string path;
    for (const std::string& folder : HelpDocumentFolders(state.programFolder)) {
        if (KindOf(folder + documentName) == FileKind::Regular) {
            path = folder + documentName;
            break;
        }
    }
    // A launcher reports success as soon as it starts, so a missing document is caught here.
    bool opened = !path.empty() && state.ui.dialogs.OpenDocument(path);
    if (!opened) {
        state.ui.dialogs.ShowMessage("ERROR: Could not find the file \"" + documentName + "\".",
                                     "Brevik Help", Buttons::Ok, Icon::None);
    }
}

}  // namespace brevik

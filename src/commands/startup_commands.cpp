#include "commands/startup_commands.h"

#include "commands/drop_commands.h"
#include "commands/edit_image_commands.h"
#include "commands/kit_audition_commands.h"
#include "commands/project_commands.h"
#include "core/eprom/image_info.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

void FormCreate(AppState& state, const std::string& documentsDir) {
    AppPaths& paths = state.paths;
    paths = MakeWorkingFolders(documentsDir);
    // A dialog starts in a working folder only when it is there: one that could not be created
    // would be taken for a file name.
    auto made = [](const std::string& folder) {
        return KindOf(folder) == FileKind::Folder ? folder : std::string();
    };
    if (!paths.FolderProblem.empty()) {
        // Said once; the status bar then shows no folder, as none is the program's own.
        state.ui.dialogs.ShowMessage("Brevik's working folders cannot be created in " +
                                         TextForMessage(paths.AppFolder) + ":\n" +
                                         paths.FolderProblem,
                                     "Brevik", Buttons::Ok, Icon::Warning);
    } else if (!paths.AppFolder.empty()) {
        state.ui.view.SetStatusText("User's Document Path: " + paths.AppFolder);
    }
    if (!paths.AppFolder.empty()) {
        state.folders.OpenInstr = made(paths.InstrumentsDir);
        state.folders.OpenProject = state.folders.SaveProject = made(paths.ProjectsDir);
        state.folders.SaveBINFile = state.folders.OpenBIN = made(paths.OutputDir);
    }
    // Stored folders replace the defaults key by key; the status text stays.
    SettingsRead read = ReadSettings(paths);
    if (read.InstrumentsDir) state.folders.OpenInstr = paths.InstrumentsDir;
    if (read.ProjectsDir) state.folders.OpenProject = state.folders.SaveProject = paths.ProjectsDir;
    if (read.OutputDir) state.folders.SaveBINFile = state.folders.OpenBIN = paths.OutputDir;
    RestoreKitPattern(state);
}

void WriteSettings(AppState& state) {
    WriteSettings(state.paths);
    KeepKitPattern(state);
}

void OpenStartupFiles(AppState& state, const std::vector<std::string>& paths) {
    Ui& ui = state.ui;
    std::vector<std::string> sounds;
    for (const std::string& path : paths) {
        const FileKind kind = KindOf(path);
        if (kind != FileKind::Regular) {
            const char* why = kind == FileKind::Missing  ? "there is no such file"
                              : kind == FileKind::Folder ? "it is a folder"
                                                         : "it is not a file";
            ui.dialogs.ShowMessage("Brevik cannot open " + TextForMessage(path) + ": " + why + ".",
                                   "Brevik", Buttons::Ok, Icon::Warning);
            continue;
        }
        // A project is known by its name, as Open Project File and drops know it; an image by
        // its size and first bytes, whatever it is called. Each opens in a run of its own: an
        // error that ends one (settings that cannot be written) is reported, and the files
        // after it still open.
        if (ToLowerAscii(FileNameExtension(path)) == ".ini") {
            RunCommand(ui, [&] { OpenProjectFile(state, path); });
            continue;
        }
        const ImageFileKind image = JudgeImageFileAt(path);
        if (image == ImageFileKind::Image27C400 || image == ImageFileKind::Image27C160) {
            RunCommand(ui, [&] { OpenImageFileForEditing(state, path); });
            continue;
        }
        sounds.push_back(path);
    }
    // Each sound to the first slot still empty: a slot the user filled is never replaced.
    std::string leftOut;
    for (const std::string& sound : sounds) {
        int slot = 0;
        while (slot < SlotCount && !ui.view.SlotText(slot).empty()) ++slot;
        if (slot == SlotCount) {
            leftOut += "\n" + TextForMessage(sound);
            continue;
        }
        RunCommand(ui, [&] { DropFiles(state, slot, {sound}); });
    }
    if (!leftOut.empty()) {
        ui.dialogs.ShowMessage("Every slot holds a sound already; these were left out:" + leftOut,
                               "Brevik", Buttons::Ok, Icon::Information);
    }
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

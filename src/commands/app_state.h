#pragma once

#include <string>

#include "commands/ui.h"
#include "core/io/ini_file.h"
#include "core/project/app_paths.h"

namespace brevik {

// The initial folder of each file dialog. They start from AppPaths at start-up and then move
// only where a command moves them, each on its own.
struct DialogFolders {
    std::string OpenInstr;
    std::string SaveProject;
    std::string OpenProject;
    std::string SaveBINFile;
    std::string OpenBIN;
    std::string Open27C400BinFile;
    std::string Save27C160BinFile;
    std::string OpenAnySound;
};

// What the main window holds for the life of the program, apart from its widgets.
struct AppState {
    explicit AppState(Ui userInterface) : ui(userInterface) {}

    Ui ui;
    AppPaths paths;
    DialogFolders folders;
    std::string programFolder;   // folder of the executable, with a trailing separator
    std::string lastInstrFile;   // the name the sound file dialog returned last
    std::string last27C160File;  // the name the 27C160 save dialog returned last
    bool imageCreated = false;   // the 27C160 dialog made its file
    std::string previewFolder;   // where "Play as Encoded" writes what it plays (this run's
                                 // temporary folder; the system's when empty)
};

// The request for one of the program's file dialogs, with its title, filter, proposed name
// and the initial folder it holds now.
FileDialogRequest DialogRequest(const AppState& state, FileDialog id);

// Runs one command. An error that ends it (a settings or project file that cannot be
// written) is shown through the error report, and the program carries on.
template <typename Command>
void RunCommand(const Ui& ui, Command&& command) {
    try {
        command();
    } catch (const IniWriteError& e) {
        // The program's own text, and on the next line why, as a sentence of its own.
        std::string why = e.reason();
        if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 32);
        ui.dialogs.ReportError(why.empty() ? e.what() : std::string(e.what()) + "\n" + why);
    } catch (const std::exception& e) {
        ui.dialogs.ReportError(e.what());
    } catch (...) {
        ui.dialogs.ReportError("");
    }
}

}  // namespace brevik

#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/ui.h"
#include "core/audio/sample_encoding.h"
#include "core/eprom/image_export.h"
#include "core/eprom/kit_grid.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_table.h"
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
    std::string KitPattern;  // opening and saving drum patterns
    std::string KitRender;   // Export WAV of the Kit Audition window
    std::string ExportFrom;  // the image Export for Programmer reads
    std::string ExportTo;    // and the file it writes
    std::string ImportKit;   // where the last kit imported was
};

// The drum pattern the Kit Audition window edits and plays, and a project keeps: KitGrid.

// What Tools > Undo Balance puts back: the slots and the project from just before the last
// Balance Levels, and what that balance left, so that nothing changed since is taken back.
struct BalanceUndo {
    SlotTexts before;
    SlotTexts after;
    std::string projectBefore;
    std::string projectAfter;
    SampleEncoding encodingBefore = kDefaultEncoding;
    SampleEncoding encodingAfter = kDefaultEncoding;
    std::string patternNotShownBefore;
    KitGrid gridAfter;
    std::string folder;  // where the balanced sounds stay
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
    std::string projectFile;     // the project last opened or saved
    std::string patternFile;     // the drum pattern last opened or saved
    // How images are built and slots heard: a setting of the project, saved with it.
    SampleEncoding encoding = kDefaultEncoding;
    // The form Export for Programmer offers first: the one chosen last.
    ExportFormat exportFormat = ExportFormat::IntelHex;

    KitGrid kit = RockBeatGrid();
    bool kitPlaying = false;  // the Kit Audition loop runs
    std::string kitSilent;    // the slots the last loop played as silence (their keys)
    // The project whose own pattern the grid could not show, while the grid is untouched since:
    // saving over that project keeps its PATTERN section instead of writing a grid it never
    // held. Empty otherwise.
    std::string kitPatternNotShown;
    // The Ui of the Kit Audition window while it is there: the kit commands' boxes belong to it
    // and their status text shows in it. Without one they use `ui`.
    std::optional<Ui> kitUi;
    // The grid changed since it was last kept in the settings file.
    bool kitUnkept = false;
    // Keeping it failed and the user was told: not told again on every click, until it works.
    bool kitKeepFailed = false;
    // The last Balance Levels, until a project is started or opened; none otherwise.
    std::optional<BalanceUndo> balanceUndo;
};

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

#pragma once

#include <string>

#include "commands/app_state.h"

namespace brevik {

// The main window's creation: working folders under documentsDir (empty when the system has
// none), the dialogs' initial folders, the status text, then the settings file.
void FormCreate(AppState& state, const std::string& documentsDir);

// Writes the three remembered folders to the settings file; throws IniWriteError.
void WriteSettings(AppState& state);

// Help menu: opens a document kept in the program folder, or says it could not.
void OpenHelpDocument(AppState& state, const std::string& documentName);

}  // namespace brevik

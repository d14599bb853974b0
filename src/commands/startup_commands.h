#pragma once

#include <string>
#include <vector>

#include "commands/app_state.h"

namespace brevik {

// The main window's creation: working folders under documentsDir (empty when the system has
// none), the dialogs' initial folders, the status text, then the settings file. Folders that
// cannot be created are said once, where and why, and the dialogs keep no folder of them.
// Last, the Kit Audition grid kept in the settings file (see RestoreKitPattern).
void FormCreate(AppState& state, const std::string& documentsDir);

// Writes the three remembered folders to the settings file, and the Kit Audition grid when it
// changed since it was last kept; throws IniWriteError.
void WriteSettings(AppState& state);

// Where the help documents are looked for, in this order: the program folder (the build tree,
// a program unpacked in one folder), then the data folder of an installation around it:
// <prefix>/bin/brevik reads <prefix>/share/brevik/, so a moved installation still finds its
// documents. Each ends with a separator; empty without a program folder.
std::vector<std::string> HelpDocumentFolders(const std::string& programFolder);

// The files the program was started with (a file manager's Open With, the command line), in
// the order given: a project file (.ini) opens as File > Open Project File opens it, an EPROM
// image as Tools > Open EPROM Image for Editing opens it, and any other file is a sound for the
// slots: each goes into the first empty slot, checked and offered preparation as a sound
// dropped on that row is. Sounds come after projects and images, so a project opened with
// them cannot empty their slots again. A file that is not there is named in a message.
void OpenStartupFiles(AppState& state, const std::vector<std::string>& paths);

// Help menu: opens a document from the first of those folders that holds it, or says it could
// not.
void OpenHelpDocument(AppState& state, const std::string& documentName);

}  // namespace brevik

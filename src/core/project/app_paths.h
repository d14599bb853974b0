#pragma once

#include <optional>
#include <string>

#include "core/eprom/kit_pattern.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

inline constexpr char kSettingsSection[] = "APPL_PATHS";

// Brevik's working folders. All are empty until MakeWorkingFolders fills them.
struct AppPaths {
    std::string AppFolder;       // Documents/Talvero/Brevik
    std::string SettingsFile;    // AppFolder/Brevik.ini
    std::string InstrumentsDir;  // folder of the last sound chosen for a slot
    std::string ProjectsDir;     // folder of the last project saved or opened
    std::string OutputDir;       // folder of the last image written or converted
    // Why the working folders are not all there: the first that could not be created and the
    // system's reason ("/home/u/Documents/Talvero: Permission denied"); empty when they are.
    std::string FolderProblem;
};

// Builds the working folders under the user's Documents folder, creating each missing level
// (Documents itself too, on accounts without one). A failed creation is told in FolderProblem;
// the paths are filled all the same, for the settings file's own messages to name. An empty
// documentsDir (none available) leaves every folder empty and the settings file at the bare
// "/Brevik.ini".
AppPaths MakeWorkingFolders(const std::string& documentsDir);

// Which keys the settings file supplied (a non-empty value replaced the default).
struct SettingsRead {
    bool InstrumentsDir = false;
    bool ProjectsDir = false;
    bool OutputDir = false;
};

// Reads InstrumentsDir, ProjectsDir and OutputDir from the settings file, if it exists. The
// folders are taken as they are, neither tested nor created.
SettingsRead ReadSettings(AppPaths& paths);
// The same from a settings text in any source.
SettingsRead ReadSettings(ByteSource& settings, AppPaths& paths);

// The text WriteSettings writes for paths over `existing` (the settings file's text, whose other
// keys and sections stay).
std::string SettingsText(const AppPaths& paths, const std::string& existing = "");

// Writes OutputDir, ProjectsDir and InstrumentsDir, in that order, to the settings file.
// Throws IniWriteError when it cannot be written.
void WriteSettings(const AppPaths& paths);

// The Kit Audition pattern kept in the settings file, in a PATTERN section beside the paths,
// written and read as a project's (see project_file.h): nullopt when the file or the section is
// not there. A file that cannot be read, or a section that is no pattern, fails naming the
// file and what is wrong.
Result<std::optional<KitPattern>> ReadSettingsPattern(const AppPaths& paths);
// Writes `pattern` as the settings file's PATTERN section; every other line stays. Throws
// IniWriteError when the file cannot be written.
void WriteSettingsPattern(const AppPaths& paths, const KitPattern& pattern);

}  // namespace brevik

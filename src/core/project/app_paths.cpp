/*
 * Lays out the program's working folders and keeps them in a settings INI file. MakeWorkingFolders
 * creates Documents/Talvero/Brevik and its three subfolders one level at a time, filling AppPaths;
 * ReadSettings then overrides those three folder paths from kSettingsSection, and WriteSettings or
 * SettingsText puts them back. The Kit Audition pattern shares the same file as project text, and
 * each write merges into the file's loaded text.
 */
#include "core/project/app_paths.h"

#include "core/io/file_system.h"
#include "core/io/ini_file.h"
#include "core/io/path_text.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

// One level only, like the folders below it. The first failure is kept, with the system's
// reason: the levels below it fail for the same cause.
void CreateFolderIfMissing(const std::string& path, std::string& problem) {
    std::string why;
    // A folder already there is no problem; anything else at the path, or a failed create, records
    // a reason.
    if (KindOf(path) == FileKind::Folder) return;
    if (PathExists(path)) {
        why = "it is not a folder";
    } else if (Status made = CreateFolder(path); !made) {
        why = made.error();
    } else {
        return;
    }
    // Only the first reason is kept, so a failure at Documents is not overwritten by the later
    // levels that fail because of it.
    if (problem.empty()) problem = TextForMessage(path) + ": " + why;
}

}  // namespace

AppPaths MakeWorkingFolders(const std::string& documentsDir) {
    AppPaths paths;
    // With no Documents folder nothing is created; every folder stays empty and only SettingsFile
    // is set.
    if (documentsDir.empty()) {
        paths.SettingsFile = JoinPath("/", "Brevik.ini");
        return paths;
    }
    CreateFolderIfMissing(documentsDir, paths.FolderProblem);
    std::string talvero = JoinPath(documentsDir, "Talvero");
    CreateFolderIfMissing(talvero, paths.FolderProblem);
    paths.AppFolder = JoinPath(talvero, "Brevik");
    CreateFolderIfMissing(paths.AppFolder, paths.FolderProblem);
    paths.InstrumentsDir = JoinPath(paths.AppFolder, "Instruments");
    CreateFolderIfMissing(paths.InstrumentsDir, paths.FolderProblem);
    paths.ProjectsDir = JoinPath(paths.AppFolder, "Projects");
    CreateFolderIfMissing(paths.ProjectsDir, paths.FolderProblem);
    paths.OutputDir = JoinPath(paths.AppFolder, "Output");
    CreateFolderIfMissing(paths.OutputDir, paths.FolderProblem);
    paths.SettingsFile = JoinPath(paths.AppFolder, "Brevik.ini");
    return paths;
}

namespace {

SettingsRead TakeSettings(const IniFile& ini, AppPaths& paths) {
    SettingsRead read;
    auto take = [&](const char* key, std::string& field, bool& flag) {
        std::string value = ini.Read(kSettingsSection, key);
        // An empty value leaves the default from MakeWorkingFolders and its flag false, so a blank
        // key never clears a folder.
        if (value.empty()) return;
        field = value;
        flag = true;
    };
    take("InstrumentsDir", paths.InstrumentsDir, read.InstrumentsDir);
    take("ProjectsDir", paths.ProjectsDir, read.ProjectsDir);
    take("OutputDir", paths.OutputDir, read.OutputDir);
    return read;
}

void PutSettings(IniFile& ini, const AppPaths& paths) {
    ini.Write(kSettingsSection, "OutputDir", paths.OutputDir);
    ini.Write(kSettingsSection, "ProjectsDir", paths.ProjectsDir);
    ini.Write(kSettingsSection, "InstrumentsDir", paths.InstrumentsDir);
}

}  // namespace

SettingsRead ReadSettings(AppPaths& paths) {
    IniFile ini;
    // A settings file that is missing or cannot be loaded reports no key read and leaves paths
    // unchanged.
    if (!ini.Load(paths.SettingsFile).loaded()) return {};
    return TakeSettings(ini, paths);
}

SettingsRead ReadSettings(ByteSource& settings, AppPaths& paths) {
    IniFile ini;
    if (!ini.Load(settings).loaded()) return {};
    return TakeSettings(ini, paths);
}

std::string SettingsText(const AppPaths& paths, const std::string& existing) {
    IniFile ini;
    // The existing text is parsed first so its other sections and keys survive; PutSettings
    // overwrites only the three folder keys.
    ini.LoadText(existing);
    PutSettings(ini, paths);
    return ini.ToText();
}

void WriteSettings(const AppPaths& paths) {
    // The settings file holds only these three keys of ours: one that cannot be read (damaged,
    // or holding a NUL byte) is written afresh rather than left broken for good.
    IniFile ini;
    (void)ini.Load(paths.SettingsFile);
    PutSettings(ini, paths);
    ini.Save(paths.SettingsFile);
}

Result<std::optional<KitPattern>> ReadSettingsPattern(const AppPaths& paths) {
    std::string text;
    const IniRead read = ReadIniText(paths.SettingsFile, text);
    // A missing file is no error: no pattern is stored yet.
    if (read.missing) return std::optional<KitPattern>();
    if (!read.status) {
        return Failure(TextForMessage(paths.SettingsFile) + ": " + read.status.error());
    }
    Result<std::optional<KitPattern>> pattern = PatternOfProjectText(text);
    if (!pattern) return Failure(TextForMessage(paths.SettingsFile) + ": " + pattern.error());
    return pattern;
}

void WriteSettingsPattern(const AppPaths& paths, const KitPattern& pattern) {
    // As WriteSettings: a file that cannot be read is written afresh.
    std::string existing;
    // Unreadable text is dropped, so the pattern goes into a fresh file.
    if (!ReadIniText(paths.SettingsFile, existing).loaded()) existing.clear();
    IniFile ini;
    ini.LoadText(ProjectTextWithPattern(existing, pattern));
    ini.Save(paths.SettingsFile);
}

}  // namespace brevik

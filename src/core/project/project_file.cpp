#include "core/project/project_file.h"

#include "core/io/ini_file.h"

namespace brevik {

std::string ShortenProgramFolder(const std::string& text, const std::string& programFolder) {
    if (programFolder.empty() || text.rfind(programFolder, 0) != 0) return text;
    return text.substr(programFolder.size());
}

void SaveProjectFile(const std::string& path, SlotTexts& slotTexts,
                     const std::string& programFolder) {
    IniFile ini;
    if (ini.Load(path) == IniFile::LoadResult::Unreadable) throw IniWriteError(path);
    for (int i = 0; i < SlotCount; ++i) {
        slotTexts[i] = ShortenProgramFolder(slotTexts[i], programFolder);
        ini.Write(kProjectSection, std::string(SlotTable[i].Key), slotTexts[i]);
    }
    ini.Save(path);
}

Status LoadProjectFile(const std::string& path, SlotTexts& slotTexts) {
    IniFile ini;
    std::string readError;
    if (ini.Load(path, &readError) != IniFile::LoadResult::Loaded) return Failure(readError);
    ClearAllSlots(slotTexts);
    for (int i = 0; i < SlotCount; ++i) {
        slotTexts[i] = ini.Read(kProjectSection, std::string(SlotTable[i].Key));
    }
    return {};
}

void ClearAllSlots(SlotTexts& slotTexts) {
    for (auto& text : slotTexts) text.clear();
}

}  // namespace brevik

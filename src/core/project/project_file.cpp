#include "core/project/project_file.h"

#include "core/io/ini_file.h"

#include <vector>

namespace brevik {

std::string ShortenProgramFolder(const std::string& text, const std::string& programFolder) {
    if (programFolder.empty() || text.rfind(programFolder, 0) != 0) return text;
    return text.substr(programFolder.size());
}

void SaveProjectFile(const std::string& path, SlotTexts& slotTexts,
                     const std::string& programFolder) {
    IniFile ini;
    if (const IniRead read = ini.Load(path); !read.status) {
        throw IniWriteError(
            path, "it cannot be read, so its other sections would be lost: " + read.status.error());
    }
    for (int i = 0; i < SlotCount; ++i) {
        slotTexts[i] = ShortenProgramFolder(slotTexts[i], programFolder);
        ini.Write(kProjectSection, std::string(SlotTable[i].Key), slotTexts[i]);
    }
    ini.Save(path);
}

namespace {

const std::vector<std::string>& SlotKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const SoundSlot& slot : SlotTable) k.emplace_back(slot.Key);
        return k;
    }();
    return keys;
}

}  // namespace

Result<std::string> ProjectFileText(const SlotTexts& slotTexts, std::string_view existing) {
    IniFile ini;
    for (int i = 0; i < SlotCount; ++i) {
        ini.Write(kProjectSection, std::string(SlotTable[i].Key), slotTexts[i]);
    }
    if (!ini.Unstorable().empty()) return Failure(ini.Unstorable());
    if (existing.empty()) return ini.ToText();
    return ReplaceIniValues(existing, kProjectSection, SlotKeys(),
                            std::vector<std::string>(slotTexts.begin(), slotTexts.end()));
}

namespace {

// The slot texts of an INI file read with only the slot keys.
void TakeSlotTexts(const IniFile& ini, SlotTexts& slotTexts, bool* hasSection) {
    if (hasSection) *hasSection = ini.HasSection(kProjectSection);
    ClearAllSlots(slotTexts);
    for (int i = 0; i < SlotCount; ++i) {
        slotTexts[i] = ini.Read(kProjectSection, std::string(SlotTable[i].Key));
    }
}

}  // namespace

Status LoadProjectFile(const std::string& path, SlotTexts& slotTexts, bool* hasSection) {
    IniFile ini;
    // Only the slot keys are read: a file of millions of other keys costs no more than its text.
    const IniRead read = ini.LoadKeys(path, kProjectSection, SlotKeys());
    if (!read.status) return read.status;
    // A file that is not there fails without a text: there is nothing more to tell.
    if (read.missing) return Failure("");
    TakeSlotTexts(ini, slotTexts, hasSection);
    return {};
}

Status LoadProject(ByteSource& project, SlotTexts& slotTexts, bool* hasSection) {
    IniFile ini;
    const IniRead read = ini.LoadKeys(project, kProjectSection, SlotKeys());
    if (!read.status) return read.status;
    TakeSlotTexts(ini, slotTexts, hasSection);
    return {};
}

void ClearAllSlots(SlotTexts& slotTexts) {
    for (auto& text : slotTexts) text.clear();
}

}  // namespace brevik

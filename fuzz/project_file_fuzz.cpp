// Project files are edited by hand and come from anywhere. Whatever loads must save and load
// back to the same 24 texts.
#include <algorithm>

#include "core/io/ini_file.h"
#include "core/project/project_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    std::string path = fuzz::WriteInput("project.ini", data, size);
    SlotTexts texts;
    if (!LoadProjectFile(path, texts)) {
        // A file holding a NUL byte is refused as unreadable; everything else must load.
        if (std::find(data, data + size, std::uint8_t{0}) != data + size) return 0;
        std::abort();
    }
    for (const auto& t : texts) {
        if (t.size() > size) std::abort();  // a value is whole, never more than the file
    }
    // Only the slot keys are read, line by line: they must be what a reading of the whole
    // file gives them.
    IniFile whole;
    if (!whole.Load(path).loaded()) std::abort();
    for (int i = 0; i < SlotCount; ++i) {
        if (whole.Read(kProjectSection, std::string(SlotTable[i].Key)) != texts[i]) std::abort();
    }
    SlotTexts saved = texts;
    SaveProjectFile(path, saved, "/opt/brevik/");
    SlotTexts again;
    if (!LoadProjectFile(path, again)) std::abort();
    if (again != saved) std::abort();
    return 0;
}

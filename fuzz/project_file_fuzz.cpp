// Project files are edited by hand and come from anywhere. Whatever loads must be written as a
// project file's text and load back to the same 24 texts.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/io/byte_source.h"
#include "core/io/ini_file.h"
#include "core/project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    MemorySource project({data, size}, "project.ini");
    SlotTexts texts;
    if (!LoadProject(project, texts)) {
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
    MemorySource again({data, size}, "project.ini");
    if (!whole.Load(again).loaded()) std::abort();
    for (std::size_t i = 0; i < SlotCount; ++i) {
        if (whole.Read(kProjectSection, std::string(SlotTable[i].Key)) != texts[i]) std::abort();
    }
    // Saved over the same text, every other line kept, the texts read back unchanged.
    const std::string existing(reinterpret_cast<const char*>(data), size);
    const Result<std::string> saved = ProjectFileText(texts, existing);
    if (!saved) return 0;  // a text a project file cannot store is refused, not written
    MemorySource reread({reinterpret_cast<const std::uint8_t*>(saved->data()), saved->size()},
                        "project.ini");
    SlotTexts back;
    if (!LoadProject(reread, back) || back != texts) std::abort();

    // The kit's pattern: whatever loads is written over the same text and reads back the same,
    // with every slot and the tempo, and the slots beside it untouched.
    MemorySource withPattern({data, size}, "project.ini");
    const Result<std::optional<KitPattern>> pattern = LoadProjectPattern(withPattern);
    if (!pattern || !pattern->has_value()) return 0;
    const std::string rewritten = ProjectTextWithPattern(existing, **pattern);
    const Result<std::optional<KitPattern>> again2 = PatternOfProjectText(rewritten);
    if (!again2 || !again2->has_value()) std::abort();
    const KitPattern& was = **pattern;
    const KitPattern& now = **again2;
    if (now.tempo.value_or(kDefaultTempo) != was.tempo.value_or(kDefaultTempo)) std::abort();
    if (now.lines.size() != SlotCount || now.Length() != was.Length()) std::abort();
    for (std::size_t i = 0; i < SlotCount; ++i) {
        std::vector<bool> steps = was.lines[i].steps;
        steps.resize(was.Length(), false);  // a short line rests to the pattern's length
        if (now.lines[i].steps != steps) std::abort();
    }
    MemorySource slotsAfter(
        {reinterpret_cast<const std::uint8_t*>(rewritten.data()), rewritten.size()}, "project.ini");
    if (!LoadProject(slotsAfter, back) || back != texts) std::abort();
    return 0;
}

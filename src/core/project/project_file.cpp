/*
 * Reads and writes a project's INI text, where section WAV_FILES holds one text per slot, PATTERN
 * holds the audition pattern and BUILD holds the sample encoding. SaveProjectFile loads the
 * existing file and writes into it, so its other sections stay. The text functions change only the
 * named keys of an existing text through ReplaceIniValues. Loading reads just one section's keys
 * with LoadKeys and turns them into slot texts, a KitPattern or an encoding; a failure names the
 * section and key, and for a file its path. PatternKeys and PatternValues share one order: slot
 * keys, then Tempo, then Bars.
 */
#include "core/project/project_file.h"

#include "core/eprom/kit_render.h"
#include "core/io/ini_file.h"
#include "core/io/path_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace brevik {

std::string ShortenProgramFolder(const std::string& text, const std::string& programFolder) {
    // rfind with position 0 can only match at the start: with folder "C:/Brevik/",
    // "C:/Brevik/kits/a.wav" becomes "kits/a.wav", while "D:/C:/Brevik/a.wav" is kept whole. An
    // empty folder leaves every text as it is.
    if (programFolder.empty() || text.rfind(programFolder, 0) != 0) return text;
    return text.substr(programFolder.size());
}

namespace {

// Built on the first call and kept. Index k here must name the value at index k of PatternValues,
// and SaveProjectFile relies on that pairing.
const std::vector<std::string>& PatternKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const SoundSlot& slot : SlotTable) k.emplace_back(slot.Key);
        k.emplace_back(kPatternTempoKey);
        k.emplace_back(kPatternBarsKey);
        return k;
    }();
    return keys;
}

// The values of PatternKeys for a pattern. Every slot gets the full length, so the section
// alone tells how long the pattern is, even where its last steps are all rests.
std::vector<std::string> PatternValues(const KitPattern& pattern) {
    // Each slot starts as Length() rests, and a line's steps overwrite it from step 0. With length
    // 16 and steps "x..x", the value is "x..x" followed by 12 dots.
    std::vector<std::string> values(SlotCount, std::string(pattern.Length(), '.'));
    for (const PatternLine& line : pattern.lines) {
        const std::string steps = StepsText(line.steps);
        // line.slot indexes the values directly, so it must lie from 0 to SlotCount-1.
        values[static_cast<std::size_t>(line.slot)].replace(0, steps.size(), steps);
    }
    // Tempo and Bars are always written, with defaults, after the slot values to keep the
    // PatternKeys order.
    values.push_back(std::to_string(pattern.tempo.value_or(kDefaultTempo)));
    values.push_back(std::to_string(pattern.bars.value_or(kDefaultBars)));
    return values;
}

Result<std::optional<KitPattern>> PatternOfIni(const IniFile& ini) {
    // No section is a success without a pattern, not a failure: callers keep their own grid.
    if (!ini.HasSection(kPatternSection)) return std::optional<KitPattern>();
    const std::string section = std::string("[") + kPatternSection + "] ";
    KitPattern pattern;
    for (int i = 0; i < SlotCount; ++i) {
        PatternLine line;
        line.slot = i;
        const std::string key(SlotTable[static_cast<std::size_t>(i)].Key);
        // Every slot gets a line, whether or not its key is there, so the pattern always has
        // SlotCount lines in screen order.
        if (Status read = ParseSteps(ini.Read(kPatternSection, key), line.steps); !read) {
            return Failure(section + key + ": " + read.error());
        }
        pattern.lines.push_back(std::move(line));
    }
    const std::string tempo = ini.Read(kPatternSection, kPatternTempoKey);
    if (!tempo.empty()) {
        const Result<int> bpm = ParseTempo(tempo);
        if (!bpm) return Failure(section + kPatternTempoKey + ": " + bpm.error());
        pattern.tempo = *bpm;
    }
    // Unlike the tempo, which stays unset when absent, the bar count always ends up set.
    pattern.bars = kDefaultBars;
    const std::string bars = ini.Read(kPatternSection, kPatternBarsKey);
    if (!bars.empty()) {
        int count = 0;
        const auto [end, ec] = std::from_chars(bars.data(), bars.data() + bars.size(), count);
        // from_chars must consume the whole value: "4x" stops at the x and "+4" or " 4" fail at
        // once, so only plain digits in IsBarCount's range pass.
        if (ec != std::errc() || end != bars.data() + bars.size() || !IsBarCount(count)) {
            return Failure(section + kPatternBarsKey +
                           ": the number of bars is a whole number from 1 to " +
                           std::to_string(kMostBars));
        }
        pattern.bars = count;
    }
    // A section of other keys (another program's, or bytes that are no INI text) is no pattern
    // of this one; read as rests throughout, it would silently wipe the grid it replaces.
    const bool anySlot = std::any_of(SlotTable.begin(), SlotTable.end(), [&](const SoundSlot& s) {
        return ini.HasKey(kPatternSection, std::string(s.Key));
    });
    if (!anySlot) return Failure(section + "holds no slot key, so it is no pattern");
    return std::optional<KitPattern>(std::move(pattern));
}

}  // namespace

void SaveProjectFile(const std::string& path, SlotTexts& slotTexts,
                     const std::string& programFolder, const KitPattern* pattern,
                     std::optional<SampleEncoding> encoding) {
    IniFile ini;
    // The file is loaded before anything is written, so the save keeps the sections and keys this
    // code does not write.
    if (const IniRead read = ini.Load(path); !read.status) {
        throw IniWriteError(
            path, "it cannot be read, so its other sections would be lost: " + read.status.error());
    }
    for (std::size_t i = 0; i < SlotTable.size(); ++i) {
        slotTexts[i] = ShortenProgramFolder(slotTexts[i], programFolder);
        ini.Write(kProjectSection, std::string(SlotTable[i].Key), slotTexts[i]);
    }
    if (pattern) {
        const std::vector<std::string> values = PatternValues(*pattern);
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Pairs each value with the key of the same index.
            ini.Write(kPatternSection, PatternKeys()[k], values[k]);
        }
    }
    if (encoding &&
        (*encoding != kDefaultEncoding || !ini.Read(kBuildSection, kEncodingKey).empty())) {
        ini.Write(kBuildSection, kEncodingKey, std::string(EncodingName(*encoding)));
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

// A fresh IniFile is written only to learn whether any text is unstorable. The check runs before
// either branch, so ReplaceIniValues never gets such a value. An empty `existing` is treated as no
// file and yields a whole new text.
Result<std::string> ProjectFileText(const SlotTexts& slotTexts, std::string_view existing) {
    IniFile ini;
    for (std::size_t i = 0; i < SlotTable.size(); ++i) {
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
    // hasSection is optional, and a null pointer skips it.
    if (hasSection) *hasSection = ini.HasSection(kProjectSection);
    ClearAllSlots(slotTexts);
    for (std::size_t i = 0; i < SlotTable.size(); ++i) {
        slotTexts[i] = ini.Read(kProjectSection, std::string(SlotTable[i].Key));
    }
}

}  // namespace

Status LoadProjectFile(const std::string& path, SlotTexts& slotTexts, bool* hasSection) {
    IniFile ini;
    // Only the slot keys are read: a file of millions of other keys costs no more than its text.
    const IniRead read = ini.LoadKeys(path, kProjectSection, SlotKeys());
    // A read failure is checked first, because a missing file is reported by the `missing` flag,
    // not by the status.
    if (!read.status) return read.status;
    // A file that is not there fails without a text: there is nothing more to tell.
    if (read.missing) return Failure("", FailureKind::Missing);
    TakeSlotTexts(ini, slotTexts, hasSection);
    return {};
}

// A byte source has no missing case: any failure comes from read.status with its reason alone.
Status LoadProject(ByteSource& project, SlotTexts& slotTexts, bool* hasSection) {
    IniFile ini;
    const IniRead read = ini.LoadKeys(project, kProjectSection, SlotKeys());
    if (!read.status) return read.status;
    TakeSlotTexts(ini, slotTexts, hasSection);
    return {};
}

std::string ProjectTextWithPattern(std::string_view projectText, const KitPattern& pattern) {
    return ReplaceIniValues(projectText, kPatternSection, PatternKeys(), PatternValues(pattern));
}

Result<std::optional<KitPattern>> PatternOfProjectText(std::string_view projectText) {
    IniFile ini;
    ini.LoadText(std::string(projectText));
    return PatternOfIni(ini);
}

// Unlike a missing PATTERN section, which gives nullopt, a missing file is a failure here. Every
// failure text is prefixed with the path.
Result<std::optional<KitPattern>> LoadProjectPattern(const std::string& path) {
    IniFile ini;
    const IniRead read = ini.LoadKeys(path, kPatternSection, PatternKeys());
    if (!read.status) return Failure(TextForMessage(path) + ": " + read.status.error());
    if (read.missing) return Failure("no project file " + TextForMessage(path));
    Result<std::optional<KitPattern>> pattern = PatternOfIni(ini);
    if (!pattern) return Failure(TextForMessage(path) + ": " + pattern.error());
    return pattern;
}

// Without a path there is no prefix and no missing check, as in LoadProject.
Result<std::optional<KitPattern>> LoadProjectPattern(ByteSource& project) {
    IniFile ini;
    const IniRead read = ini.LoadKeys(project, kPatternSection, PatternKeys());
    if (!read.status) return read.status;
    return PatternOfIni(ini);
}

namespace {

Result<SampleEncoding> EncodingOfIni(const IniFile& ini) {
    const std::string value = ini.Read(kBuildSection, kEncodingKey);
    // An absent section or key reads as empty too, so all three give the default.
    if (value.empty()) return kDefaultEncoding;
    if (std::optional<SampleEncoding> encoding = EncodingNamed(value)) return *encoding;
    std::string names;
    // The error lists each name in kEncodingNames, joined by " or ".
    for (std::string_view name : kEncodingNames)
        names += (names.empty() ? "" : " or ") + std::string(name);
    return Failure(std::string("[") + kBuildSection + "] " + kEncodingKey + "=" +
                   TextForMessage(value) + " names no encoding (" + names + ")");
}

}  // namespace

Result<SampleEncoding> EncodingOfProjectText(std::string_view projectText) {
    IniFile ini;
    ini.LoadText(std::string(projectText));
    return EncodingOfIni(ini);
}

Result<SampleEncoding> LoadProjectEncoding(const std::string& path) {
    IniFile ini;
    // Only BUILD's Encoding key is read from the file.
    const IniRead read = ini.LoadKeys(path, kBuildSection, {kEncodingKey});
    if (!read.status) return Failure(TextForMessage(path) + ": " + read.status.error());
    if (read.missing) return Failure("no project file " + TextForMessage(path));
    Result<SampleEncoding> encoding = EncodingOfIni(ini);
    if (!encoding) return Failure(TextForMessage(path) + ": " + encoding.error());
    return encoding;
}

std::string ProjectTextWithEncoding(std::string_view projectText, SampleEncoding encoding) {
    // Writes the value even when it is the default, unlike SaveProjectFile.
    return ReplaceIniValues(projectText, kBuildSection, {kEncodingKey},
                            {std::string(EncodingName(encoding))});
}

void ClearAllSlots(SlotTexts& slotTexts) {
    for (auto& text : slotTexts) text.clear();
}

}  // namespace brevik

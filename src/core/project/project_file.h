#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/status.h"

#include "core/audio/sample_encoding.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"

namespace brevik {

inline constexpr char kProjectSection[] = "WAV_FILES";
// The drum pattern the kit is auditioned with: one key per slot in screen order holding its
// steps (x a hit, . a rest), then the tempo. An older Brevik reads WAV_FILES alone and leaves
// this section be.
inline constexpr char kPatternSection[] = "PATTERN";
inline constexpr char kPatternTempoKey[] = "Tempo";
// How often Export WAV plays the pattern. A section without it (an older Brevik's) plays
// kDefaultBars; an older Brevik reads the other keys and leaves this one be.
inline constexpr char kPatternBarsKey[] = "Bars";
// How the project's image is built: Encoding=original|nearest (see sample_encoding.h). An older
// Brevik leaves this section be and builds with the original encoder.
inline constexpr char kBuildSection[] = "BUILD";
inline constexpr char kEncodingKey[] = "Encoding";

// A path that begins with the program folder loses that prefix, so sounds kept beside the
// program are stored relative to it. Only the beginning counts, never the middle of a path.
std::string ShortenProgramFolder(const std::string& text, const std::string& programFolder);

// Writes the 24 slot texts as section WAV_FILES of an INI file, one key per slot in screen
// order. Texts are shortened first, in place, as the slot edit boxes then show them. An
// existing file keeps its other sections, keys and comments. Throws IniWriteError
// when the file cannot be written, or exists but cannot be read (saving would drop the
// user's other sections).
// With a pattern, section PATTERN is written too (see ProjectTextWithPattern).
// With an encoding, BUILD's Encoding is written too, unless it is the default and the file
// does not say otherwise already (a project of the original encoder stays as older ones were).
void SaveProjectFile(const std::string& path, SlotTexts& slotTexts,
                     const std::string& programFolder, const KitPattern* pattern = nullptr,
                     std::optional<SampleEncoding> encoding = std::nullopt);

// The text of a project file holding the 24 slot texts as they are: a new one, or `existing`
// (the text of the file it replaces) with its WAV_FILES keys replaced and every other line
// kept. A failure names the slot whose text a project file cannot store (a line break would
// start another key).
Result<std::string> ProjectFileText(const SlotTexts& slotTexts, std::string_view existing = {});

// Reads the 24 slot texts. Fails when no file is there (a failure without a text) or it
// exists but cannot be read (the text says why); the texts are then unchanged. Keys and the
// section match in any letter case; a missing key reads as empty. hasSection, when given, tells
// whether the file has a WAV_FILES section at all (a file without one is no project).
Status LoadProjectFile(const std::string& path, SlotTexts& slotTexts, bool* hasSection = nullptr);
// The same for a project from any source; a failure says why it could not be read (the
// reason alone, as for a file).
Status LoadProject(ByteSource& project, SlotTexts& slotTexts, bool* hasSection = nullptr);

// `projectText` with its PATTERN section holding `pattern`: every slot's key in screen order,
// its steps padded with rests to the pattern's length (a slot without a line rests
// throughout), then Tempo (kDefaultTempo when the pattern has none) and Bars (kDefaultBars
// when it has none). Every other line stays.
std::string ProjectTextWithPattern(std::string_view projectText, const KitPattern& pattern);

// The pattern of a project's text: nullopt without a PATTERN section (a project of an older
// Brevik), else one line per slot in screen order with the steps its key holds (none for a
// missing key), the tempo when Tempo is there, and Bars (kDefaultBars without it). Keys match
// in any letter case. A value that is no steps, no tempo or no bar count fails, naming the
// section and the key; a section without any slot key fails too, saying so.
Result<std::optional<KitPattern>> PatternOfProjectText(std::string_view projectText);

// The same for a project file; a file that is not there, or cannot be read, fails with a text
// naming it.
Result<std::optional<KitPattern>> LoadProjectPattern(const std::string& path);
// The same for a project from any source; a source that cannot be read fails with the reason
// alone, as LoadProject does.
Result<std::optional<KitPattern>> LoadProjectPattern(ByteSource& project);

// The encoding a project's text asks for: the default without a BUILD section or Encoding key,
// or with an empty value. A value that names no encoding fails, naming the key and the value:
// an image built otherwise than the project says would be burned unnoticed.
Result<SampleEncoding> EncodingOfProjectText(std::string_view projectText);
// The same for a project file; a failure names the file.
Result<SampleEncoding> LoadProjectEncoding(const std::string& path);
// `projectText` with BUILD's Encoding set to `encoding`; every other line stays.
std::string ProjectTextWithEncoding(std::string_view projectText, SampleEncoding encoding);

// Empties all 24 slot texts.
void ClearAllSlots(SlotTexts& slotTexts);

}  // namespace brevik

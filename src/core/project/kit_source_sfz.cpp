/*
 * Reads an SFZ instrument file into a KitSource. Comments are blanked first, then each line goes
 * to Parser, which expands #define'd $names, splits the line into headers and opcodes, and keeps
 * one opcode map per header level. Each time a region ends, the maps of control, global, master,
 * group and region are merged into one record, later levels overriding earlier ones. ParseSfzText
 * then groups regions into instruments by MIDI note, or by sample file when no note is given, each
 * region becoming one velocity layer; ReadSfzKit reads the file and resolves every sample beside
 * it through KitSampleLayer.
 */
#include "core/project/kit_source_sfz.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/eprom/drum_notes.h"
#include "core/io/byte_source.h"
#include "core/io/path_text.h"
#include "core/project/kit_source_folder.h"

namespace brevik {

namespace {

using Opcodes = std::map<std::string, std::string>;

// Far more than any kit names; each one is looked for at every '$'.
constexpr std::size_t kMaxSfzDefines = 1024;

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The whole text must be one decimal integer: "12a", "" and out-of-range values give no value, "
// 12" and "+12" are refused, and "-5" gives -5.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The text with its comments blanked out (// to the end of the line, /* ... */), lines kept so
// that messages can still name them.
std::string WithoutComments(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '/' || i + 1 >= out.size()) continue;
        if (out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out[i + 1] == '*') {
            out[i] = out[i + 1] = ' ';
            for (i += 2;
                 i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/');
                 ++i) {
                if (out[i] != '\n') out[i] = ' ';
            }
            if (i < out.size()) out[i] = ' ';
            if (i + 1 < out.size()) out[i + 1] = ' ';
            // `i` now sits on the closing '/', and the loop's own increment steps past it.
            ++i;
        }
    }
    return out;
}

// Holds state that lasts across lines: the defines, the current header, one opcode map per level,
// and the regions ended so far. ParseSfzText feeds it one line at a time and calls EndRegion once
// more at the end.
struct Parser {
    std::string fileName;
    KitSource kit;
    // Longest first, so with $A=1 and $AB=2 the text "$AB" expands to "2", not "1B".
    std::vector<std::pair<std::string, std::string>> defines;  // longest name first
    // Total length of every expansion so far, define values included, checked against
    // kMaxSfzBytes.
    std::size_t expanded = 0;
    std::string header;  // the one being read: "region", "group", ...
    Opcodes control, global, master, group, region;
    bool inRegion = false;
    std::size_t regions = 0;
    // 1-based; ParseSfzText advances it after each line.
    int line = 1;
    struct Region {
        Opcodes opcodes;
        // The line being read when the region ended, that is the next header's line or the file's
        // last line, not where the region started.
        int line;
    };
    std::vector<Region> found;

    Status Refuse(const std::string& why) const {
        return Failure(TextForMessage(fileName) + ", line " + std::to_string(line) + ": " + why);
    }

    // Does nothing outside a region, so headers other than <region> only close a region when one
    // is open.
    Status EndRegion() {
        if (!inRegion) return Status();
        inRegion = false;
        if (++regions > kMaxSfzRegions) {
            return Failure(TextForMessage(fileName) + " has more than " +
                           std::to_string(kMaxSfzRegions) + " regions: refused");
        }
        // Later levels win, so a region's lokey overrides its group's, and a group's overrides the
        // global one.
        Opcodes all = control;
        for (const Opcodes* level : {&global, &master, &group, &region}) {
            for (const auto& [key, value] : *level) all[key] = value;
        }
        found.push_back({std::move(all), line});
        return Status();
    }

    // Every header ends the open region first. <master> also clears the group and <global> the
    // master and group, while <region> keeps the group. Header names are compared lowercased, so
    // <Region> works.
    Status Header(std::string_view name) {
        if (Status ended = EndRegion(); !ended) return ended;
        header = ToLowerAscii(name);
        if (header == "region") {
            region.clear();
            inRegion = true;
        } else if (header == "group") {
            group.clear();
        } else if (header == "master") {
            master.clear();
            group.clear();
        } else if (header == "global") {
            global.clear();
            master.clear();
            group.clear();
        } else if (header == "control") {
            control.clear();
        }
        return Status();
    }

    // Opcodes before any header, or under an unlisted header, are dropped. Keys are lowercased,
    // values kept as written, and a repeated key keeps its last value.
    void Opcode(std::string key, std::string value) {
        Opcodes* level = nullptr;
        if (header == "region") level = &region;
        if (header == "group") level = &group;
        if (header == "master") level = &master;
        if (header == "global") level = &global;
        if (header == "control") level = &control;
        if (!level) return;  // <curve>, <effect>, <midi>: nothing a kit's sounds need
        (*level)[ToLowerAscii(key)] = std::move(value);
    }

    // One line: #define, #include, or headers and opcodes.
    Status Line(std::string_view text) {
        std::size_t at = 0;
        while (at < text.size() && IsSpace(text[at])) ++at;
        // Leading whitespace is allowed before #define; the name runs to the next space and must
        // be '$' plus at least one character.
        if (text.substr(at).starts_with("#define")) {
            std::size_t p = at + 7;
            while (p < text.size() && IsSpace(text[p])) ++p;
            std::size_t end = p;
            while (end < text.size() && !IsSpace(text[end])) ++end;
            const std::string name(text.substr(p, end - p));
            if (!name.starts_with('$') || name.size() < 2) {
                return Refuse("#define needs a $name and a value");
            }
            std::string_view value = text.substr(end);
            while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
            while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
            // Checked before a duplicate is removed, so redefining a name is refused once 1024
            // defines exist.
            if (defines.size() >= kMaxSfzDefines) {
                return Refuse("more than " + std::to_string(kMaxSfzDefines) + " #defines");
            }
            // The value is expanded now with the defines known so far, so redefining those later
            // does not change it.
            const std::string expandedValue = Expand(value);
            // A redefinition replaces the old entry; the re-sort restores longest-first order.
            std::erase_if(defines, [&](const auto& d) { return d.first == name; });
            defines.emplace_back(name, expandedValue);
            std::stable_sort(defines.begin(), defines.end(), [](const auto& a, const auto& b) {
                return a.first.size() > b.first.size();
            });
            return Status();
        }
        if (text.substr(at).starts_with("#include")) {
            // The line is recorded as a note and parsing continues without the included file's
            // regions.
            kit.notes.push_back(TextForMessage(fileName) + ", line " + std::to_string(line) +
                                ": #include is not followed; its regions are left out");
            return Status();
        }
        // The line is expanded before splitting, so a $name may produce whole headers or opcodes.
        const std::string full = Expand(text);
        // `expanded` spans every line and define, so many moderate expansions are refused as well
        // as one huge one.
        if (expandedTooLarge()) {
            return Failure(TextForMessage(fileName) + " grows beyond " +
                           std::to_string(kMaxSfzBytes >> 20) +
                           " MiB through its #defines: refused");
        }
        return Tokens(full);
    }

    bool expandedTooLarge() const { return expanded > kMaxSfzBytes; }

    // At each '$' the defines are tried longest first; an unknown $name is copied unchanged. With
    // $KICK defined as kick.wav, "sample=$KICK" becomes "sample=kick.wav".
    std::string Expand(std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            bool replaced = false;
            if (text[i] == '$') {
                for (const auto& [name, value] : defines) {
                    if (text.substr(i, name.size()) == name) {
                        out += value;
                        i += name.size();
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced) out += text[i++];
            // Stops as soon as the output passes the limit; the caller then refuses through
            // expandedTooLarge.
            if (out.size() > kMaxSfzBytes) break;
        }
        expanded += out.size();
        return out;
    }

    // The start of the next opcode ("  lovel=") or header at or after `from`, or the end.
    static std::size_t NextItem(std::string_view text, std::size_t from) {
        for (std::size_t i = from; i < text.size(); ++i) {
            if (text[i] == '<') return i;
            if (!IsSpace(text[i])) continue;
            std::size_t j = i;
            while (j < text.size() && IsSpace(text[j])) ++j;
            std::size_t k = j;
            while (k < text.size() && IsNameChar(text[k])) ++k;
            if (k > j && k < text.size() && text[k] == '=') return i;
            if (j < text.size() && text[j] == '<') return i;
        }
        return text.size();
    }

    Status Tokens(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            if (IsSpace(text[i])) {
                ++i;
                continue;
            }
            if (text[i] == '<') {
                const std::size_t close = text.find('>', i);
                // A header must close on the same line, since Tokens only sees one expanded line.
                if (close == std::string_view::npos) return Refuse("a header without its '>'");
                if (Status done = Header(text.substr(i + 1, close - i - 1)); !done) return done;
                i = close + 1;
                continue;
            }
            std::size_t k = i;
            while (k < text.size() && IsNameChar(text[k])) ++k;
            // A key is one or more name characters directly followed by '='; anything else is
            // refused, quoting at most 40 characters.
            if (k == i || k >= text.size() || text[k] != '=') {
                return Refuse(
                    "neither a header nor an opcode: " +
                    TextForMessage(text.substr(i, std::min<std::size_t>(40, text.size() - i))));
            }
            const std::string key(text.substr(i, k - i));
            // A sample's name may hold spaces: the value runs to the next opcode or header.
            const std::size_t end = NextItem(text, k + 1);
            // An empty value, as in "key=" at the end of a line, is kept as "".
            std::string_view value = text.substr(k + 1, end - k - 1);
            while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
            Opcode(key, std::string(value));
            i = end;
        }
        return Status();
    }
};

// An absent opcode and an unreadable note both give no value.
std::optional<int> NoteOf(const Opcodes& opcodes, const char* name) {
    const auto it = opcodes.find(name);
    if (it == opcodes.end()) return std::nullopt;
    return SfzNote(it->second);
}

// An absent opcode reads as "", so callers treat missing and empty alike.
std::string Get(const Opcodes& opcodes, const char* name) {
    const auto it = opcodes.find(name);
    return it == opcodes.end() ? std::string() : it->second;
}

// Both '/' and '\' separate folders; a leading dot is kept, so "kits\Kick 01.wav" gives "Kick 01"
// and ".wav" stays ".wav".
std::string Stem(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

}  // namespace

// Accepts a MIDI number 0 to 127, or a letter, an optional '#' or 'b', and an octave from -1 to 9,
// with note = (octave + 1) * 12 + semitone. So "c4" gives 60, "c#4" 61, "eb4" 63 and "a-1" 9;
// "g#9" would be 128 and is refused.
std::optional<int> SfzNote(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
        const std::optional<int> n = Number(text);
        if (n && *n >= 0 && *n <= 127) return n;
        return std::nullopt;
    }
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int semitone = kSemitone[letter - 'a'];
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '#') {
        ++semitone;
        text.remove_prefix(1);
    } else if (!text.empty() && (text[0] == 'b' || text[0] == 'B') && text.size() > 1) {
        --semitone;
        text.remove_prefix(1);
    }
    int octave = 0;
    if (!text.empty() && text[0] == '-') {
        const std::optional<int> n = Number(text.substr(1));
        if (!n) return std::nullopt;
        octave = -*n;
    } else {
        const std::optional<int> n = Number(text);
        if (!n) return std::nullopt;
        octave = *n;
    }
    if (octave < -1 || octave > 9) return std::nullopt;
    const int note = (octave + 1) * 12 + semitone;
    if (note < 0 || note > 127) return std::nullopt;
    return note;
}

// Lines are split on '\n' alone; a '\r' left at the end counts as whitespace. After the last line
// EndRegion flushes the final region, then regions become instruments in the order their notes or
// samples first appear.
Result<KitSource> ParseSfzText(std::string_view text, const std::string& fileName) {
    if (text.size() > kMaxSfzBytes) {
        return Failure(TextForMessage(fileName) + " is larger than " +
                       std::to_string(kMaxSfzBytes >> 20) + " MiB: no SFZ kit");
    }
    Parser parser;
    parser.fileName = fileName;
    const std::string clean = WithoutComments(text);
    std::string_view rest = clean;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (Status done = parser.Line(rest.substr(0, end)); !done) return done;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++parser.line;
    }
    if (Status done = parser.EndRegion(); !done) return done;

    KitSource kit = std::move(parser.kit);
    std::map<int, std::size_t> byNote;          // note to instrument
    std::map<std::string, std::size_t> byFile;  // a region without a key: by its sample
    for (const Parser::Region& region : parser.found) {
        const Opcodes& op = region.opcodes;
        std::string sample = Get(op, "sample");
        // Empty samples and generated sounds such as *sine produce no layer.
        if (sample.empty() || sample.starts_with('*')) continue;  // *sine, *silence: no sound
        // default_path is prefixed with no separator added: default_path=Kit/ and sample=kick.wav
        // give Kit/kick.wav.
        sample = Get(op, "default_path") + sample;
        std::optional<int> lo = NoteOf(op, "lokey");
        std::optional<int> hi = NoteOf(op, "hikey");
        std::optional<int> center = NoteOf(op, "pitch_keycenter");
        // `key` sets the low key, high key and centre at once.
        if (const std::optional<int> key = NoteOf(op, "key")) lo = hi = center = key;
        std::optional<int> note;
        // With lokey=36 and hikey=38 the centre 37 is used when given, otherwise 36; with only
        // hikey, or a centre outside the range and no lokey, there is no note and the region is
        // grouped by its sample.
        if (lo && hi && *lo == *hi) {
            note = lo;
        } else if (center && (!lo || *center >= *lo) && (!hi || *center <= *hi)) {
            note = center;
        } else if (lo) {
            note = lo;
        }
        KitLayer layer;
        layer.file = sample;
        // A missing or unreadable lovel gives 1 and hivel 127; values outside 0 to 127 are
        // clamped.
        layer.lowVelocity = std::clamp(Number(Get(op, "lovel")).value_or(1), 0, 127);
        layer.highVelocity = std::clamp(Number(Get(op, "hivel")).value_or(127), 0, 127);
        std::string label = Get(op, "region_label");
        if (label.empty()) label = Get(op, "group_label");
        std::size_t* index = nullptr;
        if (note) {
            // Regions sharing a note join one instrument; only the first region seen sets its
            // label and its place in the list.
            auto [it, added] = byNote.try_emplace(*note, kit.instruments.size());
            index = &it->second;
            if (added) kit.instruments.push_back({label, note, {}});
        } else {
            // The sample is lowercased as a key, so the same file written in other letter cases
            // joins one instrument.
            auto [it, added] = byFile.try_emplace(ToLowerAscii(sample), kit.instruments.size());
            index = &it->second;
            if (added) kit.instruments.push_back({label, {}, {}});
        }
        kit.instruments[*index].layers.push_back(std::move(layer));
    }
    if (kit.instruments.empty()) {
        return Failure(TextForMessage(fileName) + " has no region with a sample: no kit");
    }
    // Without a label, an instrument is called after the sound that will be taken of it.
    for (KitInstrument& instrument : kit.instruments) {
        if (instrument.name.empty()) {
            // The loudest layer's file names the instrument; when LoudestLayer gives no value, the
            // first layer's is used.
            instrument.name = Stem(instrument.layers[LoudestLayer(instrument).value_or(0)].file);
        }
    }
    return kit;
}

Result<KitSource> ReadSfzKit(const std::string& path) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    std::vector<std::uint8_t> bytes;
    // One byte over the limit is read so an oversize file shows up as larger than kMaxSfzBytes.
    if (Status read = ReadUpTo(file, bytes, kMaxSfzBytes + 1); !read) return read;
    if (bytes.size() > kMaxSfzBytes) {
        return Failure(TextForMessage(path) + " is larger than " +
                       std::to_string(kMaxSfzBytes >> 20) + " MiB: no SFZ kit");
    }
    Result<KitSource> kit = ParseSfzText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
    if (!kit) return kit;
    const std::string folder = FolderPart(path).empty() ? "." : FolderPart(path);
    for (KitInstrument& instrument : kit->instruments) {
        for (KitLayer& layer : instrument.layers) {
            // Any sample that cannot be resolved fails the whole kit; the parsed velocities are
            // copied onto each found layer before it replaces the parsed one.
            Result<KitLayer> found = KitSampleLayer(folder, layer.file, path);
            if (!found) return found.status();
            found->lowVelocity = layer.lowVelocity;
            found->highVelocity = layer.highVelocity;
            layer = std::move(*found);
        }
    }
    // The kit takes the SFZ file's name without its extension: kits/Acoustic.sfz gives Acoustic.
    kit->name = FileNamePart(ReplaceExtension(path, ""));
    return kit;
}

}  // namespace brevik

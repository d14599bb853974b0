/*
 * Reads and writes the plain-text drum pattern format. ParseKitPattern walks the text line by
 * line, splits each line into words, and hands a tempo word to ParseTempo and step words to
 * ParseSteps, prefixing any failure with the line's number. It remembers the line each slot and
 * the tempo came from, so a repeat can name the first. ReadKitPatternFile caps the bytes it reads
 * before parsing, and KitPatternText writes the same format back, one tempo line and then slot
 * lines.
 */
#include "core/eprom/kit_pattern.h"

#include <algorithm>
#include <charconv>

#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

bool IsBlank(char c) {
    // Carriage return counts as a blank, so CRLF files parse like LF ones.
    return c == ' ' || c == '\t' || c == '\r';
}

// The words of a line, split at blanks.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        const std::size_t begin = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        // Runs of blanks yield no empty words, which lets ParseKitPattern read words[0].front()
        // safely.
        if (at > begin) words.push_back(line.substr(begin, at - begin));
    }
    return words;
}

// The character whose first byte is `c` in `text`, whole, as far as its bytes continue it: a
// message names it, not the first byte of its UTF-8.
std::string_view Character(std::string_view text, const char& c) {
    // `c` must refer into `text` itself; its address minus text's start gives its offset.
    const auto at = static_cast<std::size_t>(&c - text.data());
    std::size_t end = at + 1;
    // Takes at most three continuation bytes (10xxxxxx) after the first byte, and never runs past
    // the text's end.
    while (end < text.size() && end < at + 4 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return text.substr(at, end - at);
}

Status LineError(std::size_t number, const std::string& what) {
    return Failure("line " + std::to_string(number) + ": " + what);
}

}  // namespace

Status ParseSteps(std::string_view text, std::vector<bool>& steps) {
    // The length is checked before the characters, so an overlong line fails on its length even
    // when a character is also wrong.
    if (text.size() > static_cast<std::size_t>(kMostPatternSteps)) {
        return Failure("more than " + std::to_string(kMostPatternSteps) + " steps");
    }
    // Steps are read into a local, so `steps` is left unchanged when a character fails.
    std::vector<bool> read;
    read.reserve(text.size());
    for (const char& c : text) {
        if (c != 'x' && c != '.') {
            return Failure("a step is x (a hit) or . (a rest), not " +
                           TextForMessage(Character(text, c)));
        }
        read.push_back(c == 'x');
    }
    steps = std::move(read);
    return {};
}

Result<int> ParseTempo(std::string_view text) {
    int bpm = 0;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), bpm);
    // Fails for an empty word, for "120bpm" (the parse stops before the end), for a number out of
    // int range and for one outside 30..300.
    if (ec != std::errc() || at != text.data() + text.size() || !IsTempo(bpm)) {
        return Failure("the tempo is a whole number of BPM from " + std::to_string(kLowestTempo) +
                       " to " + std::to_string(kHighestTempo));
    }
    return bpm;
}

std::string StepsText(const std::vector<bool>& steps) {
    std::string text;
    text.reserve(steps.size());
    for (bool hit : steps) text += hit ? 'x' : '.';
    return text;
}

bool KitPattern::HasHits() const {
    return std::any_of(lines.begin(), lines.end(), [](const PatternLine& line) {
        return std::find(line.steps.begin(), line.steps.end(), true) != line.steps.end();
    });
}

std::size_t KitPattern::Length() const {
    std::size_t length = 0;
    for (const PatternLine& line : lines) length = std::max(length, line.steps.size());
    return length;
}

Result<KitPattern> ParseKitPattern(std::string_view text) {
    KitPattern pattern;
    // 0 means the slot has had no line yet; line numbers start from 1.
    std::vector<std::size_t> lineOfSlot(SlotCount, 0);
    std::size_t tempoLine = 0;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        // With no newline left, find gives npos and min turns it into the size, so the last line
        // need not end in a newline.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // Skips the newline as well. On the last line min caps the skip at what remains.
        text.remove_prefix(std::min(end + 1, text.size()));

        const std::vector<std::string_view> words = Words(line);
        // Leading blanks do not matter: "  # note" is a comment too.
        if (words.empty() || words[0].front() == '#') continue;
        // A step word with a space inside, as in "BD1 x... x...", makes three words and fails
        // here.
        if (words.size() != 2) {
            return LineError(number, "a line is a slot key and its steps, or \"tempo\" and a BPM");
        }
        if (EqualsIgnoreAsciiCase(words[0], "tempo")) {
            const Result<int> bpm = ParseTempo(words[1]);
            if (!bpm) return LineError(number, bpm.error());
            // A second tempo line is parsed before the repeat check, so a bad value on it reports
            // the value first.
            if (tempoLine != 0) {
                return LineError(number,
                                 "the tempo is set already on line " + std::to_string(tempoLine));
            }
            tempoLine = number;
            pattern.tempo = *bpm;
            continue;
        }
        const int slot = FindSlotIgnoringCase(words[0]);
        if (slot < 0) return LineError(number, TextForMessage(words[0]) + " is no slot key");
        const auto s = static_cast<std::size_t>(slot);
        // A slot's second line fails even if it would match the first.
        if (lineOfSlot[s] != 0) {
            return LineError(number, std::string(SlotTable[s].Key) + " has a line already, line " +
                                         std::to_string(lineOfSlot[s]));
        }
        PatternLine steps;
        steps.slot = slot;
        if (Status read = ParseSteps(words[1], steps.steps); !read) {
            return LineError(number, read.error());
        }
        lineOfSlot[s] = number;
        pattern.lines.push_back(std::move(steps));
    }
    return pattern;
}

Result<KitPattern> ReadKitPatternFile(const std::string& path) {
    // Reading one byte past the cap lets a file of exactly 1 MiB pass, while a larger one is
    // caught without reading it all.
    constexpr std::size_t kMostPatternBytes = 1 << 20;
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    std::vector<std::uint8_t> bytes;
    if (Status read = ReadUpTo(file, bytes, kMostPatternBytes + 1); !read) return read;
    if (bytes.size() > kMostPatternBytes) {
        return Failure(TextForMessage(path) + " is larger than any pattern (1 MiB)");
    }
    Result<KitPattern> pattern = ParseKitPattern(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!pattern) return Failure(TextForMessage(path) + ": " + pattern.error());
    return pattern;
}

std::string KitPatternText(const KitPattern& pattern) {
    std::string text;
    if (pattern.tempo) text += "tempo " + std::to_string(*pattern.tempo) + "\n";
    for (const PatternLine& line : pattern.lines) {
        text += SlotTable[static_cast<std::size_t>(line.slot)].Key;
        text += ' ';
        text += StepsText(line.steps);
        text += '\n';
    }
    return text;
}

}  // namespace brevik

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace brevik {

// A drum pattern as plain text, one line per slot:
//
//   # a rock beat
//   tempo 120
//   BD1  x.......x.x.....
//   SD1  ....x.......x...
//   HHCL x.x.x.x.x.x.x.x.
//
// Each step is a sixteenth note: x a hit, . a rest. Keys match in any letter case, as in
// project files; blank lines and lines starting with # are skipped.

inline constexpr int kDefaultTempo = 120;
inline constexpr int kLowestTempo = 30;
inline constexpr int kHighestTempo = 300;
// What a kit audition holds on first opening, in the desktop program and on the page: a plain
// rock beat over one bar of sixteenths (the kick on 1, 3 and the "and" of 3, the snare on 2
// and 4, closed hi-hat eighths).
inline constexpr char kRockBeat[] =
    "BD1  x.......x.x.....\n"
    "SD1  ....x.......x...\n"
    "HHCL x.x.x.x.x.x.x.x.\n";

// No line holds more steps: 16 bars of sixteenths.
inline constexpr int kMostPatternSteps = 256;

struct PatternLine {
    int slot = 0;             // index into SlotTable
    std::vector<bool> steps;  // true: a hit
};

struct KitPattern {
    std::optional<int> tempo;  // from a "tempo" line
    // How often a render plays it: kept in a project's or the settings' PATTERN section, not in
    // pattern files (an older Brevik refuses a line it does not know).
    std::optional<int> bars;
    std::vector<PatternLine> lines;  // in the order they stand
    // The pattern's length in steps: its longest line. Shorter lines rest to that length.
    std::size_t Length() const;
    // False for a pattern that plays nothing: no line, or rests alone.
    bool HasHits() const;
};

// What every renderer says of a pattern that plays nothing.
inline constexpr char kNoHits[] = "the pattern has no hits";

// Reads the steps of one line ("x..x"): x a hit, . a rest, at most kMostPatternSteps. A
// failure says what is wrong, without naming a line.
Status ParseSteps(std::string_view text, std::vector<bool>& steps);
// Reads a tempo in BPM: a whole number from kLowestTempo to kHighestTempo. A failure says so.
Result<int> ParseTempo(std::string_view text);
// The steps as a line holds them: x a hit, . a rest.
std::string StepsText(const std::vector<bool>& steps);

// Reads a pattern. Anything but slot lines, one tempo line, blank lines and comments fails,
// naming the line ("line 3: ...") and what is wrong.
Result<KitPattern> ParseKitPattern(std::string_view text);

// Reads a pattern file; a failure names the file (and the line), also when it cannot be read
// or is larger than any pattern (1 MiB).
Result<KitPattern> ReadKitPatternFile(const std::string& path);

// The text of a pattern: its tempo line when it has one, then its lines in order.
std::string KitPatternText(const KitPattern& pattern);

// True for a tempo the machine's sequencer and the renderer take: 30 to 300 BPM.
inline bool IsTempo(int bpm) {
    return bpm >= kLowestTempo && bpm <= kHighestTempo;
}

}  // namespace brevik

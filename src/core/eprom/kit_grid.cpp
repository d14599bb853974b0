/*
 * Keeps the Kit Audition grid and the pattern format in step. It fills the grid from kRockBeat or
 * from a parsed pattern, turns it back into a pattern and its text, toggles cells, changes its
 * length, and maps between steps and playback milliseconds. Each function that reshapes the grid
 * sets every row to exactly grid.length steps, so indexing a row by step stays in range. Bar
 * counts are held to MostKitBars, so Export WAV never renders more than kMostRenderedSteps steps.
 */
#include "core/eprom/kit_grid.h"

#include <algorithm>
#include <utility>

#include "core/audio/wav_header.h"

namespace brevik {

KitGrid RockBeatGrid() {
    KitGrid grid;
    // Rows start as rests of the default 16 steps, so the copy below writes within them;
    // kRockBeat's lines are 16 steps each.
    for (auto& row : grid.hits) row.assign(static_cast<std::size_t>(grid.length), false);
    // kRockBeat is fixed text, so its result is used without a check.
    const Result<KitPattern> rock = ParseKitPattern(kRockBeat);
    for (const PatternLine& line : rock->lines) {
        std::vector<bool>& row = grid.hits[static_cast<std::size_t>(line.slot)];
        std::copy(line.steps.begin(), line.steps.end(), row.begin());
    }
    return grid;
}

KitPattern PatternOfGrid(const KitGrid& grid) {
    KitPattern pattern;
    pattern.tempo = grid.tempo;
    pattern.bars = grid.bars;
    for (int i = 0; i < SlotCount; ++i) {
        const std::vector<bool>& row = grid.hits[static_cast<std::size_t>(i)];
        // Rows of rests alone are left out of the pattern.
        if (std::find(row.begin(), row.end(), true) == row.end()) continue;
        pattern.lines.push_back({i, row});
    }
    // With no hit anywhere, slot 0's rests keep the pattern as long as the grid: an empty 32-step
    // grid saves as one line of 32 rests.
    if (pattern.lines.empty()) pattern.lines.push_back({0, grid.hits[0]});
    return pattern;
}

std::string KitGridText(const KitGrid& grid) {
    return KitPatternText(PatternOfGrid(grid));
}

Status ShowPatternInGrid(const KitPattern& pattern, KitGrid& grid) {
    const std::size_t length = pattern.Length();
    if (length > static_cast<std::size_t>(kMostKitSteps)) {
        return Failure("the pattern has " + std::to_string(length) +
                       " steps; the Kit Audition grid holds at most " +
                       std::to_string(kMostKitSteps));
    }
    KitGrid shown = grid;
    // An empty pattern (length 0) keeps the grid's own length.
    if (length > 0) shown.length = static_cast<int>(length);
    // The bar count stays one that Export WAV plays.
    shown.bars = std::min(shown.bars, MostKitBars(shown.length));
    // Every row is cleared to the new length. No pattern line is longer, since the length is the
    // longest line, so the copy stays in range and shorter lines rest to the end.
    for (auto& row : shown.hits) row.assign(static_cast<std::size_t>(shown.length), false);
    for (const PatternLine& line : pattern.lines) {
        std::vector<bool>& row = shown.hits[static_cast<std::size_t>(line.slot)];
        std::copy(line.steps.begin(), line.steps.end(), row.begin());
    }
    if (pattern.tempo) shown.tempo = *pattern.tempo;
    // A stored bar count out of 1..kMostBars is ignored rather than failing.
    if (pattern.bars && IsBarCount(*pattern.bars)) {
        shown.bars = std::min(*pattern.bars, MostKitBars(shown.length));
    }
    // The grid is replaced only after every check has passed, so a failure leaves it as it was.
    grid = std::move(shown);
    return {};
}

bool ToggleGridStep(KitGrid& grid, int slot, int step) {
    if (slot < 0 || slot >= SlotCount || step < 0 || step >= grid.length) return false;
    std::vector<bool>& row = grid.hits[static_cast<std::size_t>(slot)];
    row[static_cast<std::size_t>(step)] = !row[static_cast<std::size_t>(step)];
    return true;
}

bool ResizeGrid(KitGrid& grid, int steps) {
    if (steps < 1 || steps > kMostKitSteps || steps == grid.length ||
        !KitLengthFits(steps, grid.bars)) {
        return false;
    }
    const auto was = static_cast<std::size_t>(grid.length);
    for (std::vector<bool>& row : grid.hits) {
        row.resize(static_cast<std::size_t>(steps));
        // Growing from 16 to 64 fills step 40 from step 40 % 16 = 8. Shrinking runs no iteration,
        // because i starts past the new size.
        for (std::size_t i = was; i < row.size(); ++i) row[i] = row[i % was];
    }
    grid.length = steps;
    return true;
}

int KitLoopMilliseconds(const KitGrid& grid) {
    const std::uint64_t samples = StepStart(static_cast<std::uint64_t>(grid.length), grid.tempo);
    // 16 steps at 120 BPM: StepStart(16, 120) = 62500 samples, times 1000 / 31250 = 2000 ms.
    return static_cast<int>(samples * 1000 / kSlotSampleRate);
}

int KitStepAt(const KitGrid& grid, std::int64_t ms) {
    if (ms < 0) return 0;
    // Step n starts at StepStart(n) = floor(n * 31250 * 15 / tempo), so it has begun by
    // sample s while n * 31250 * 15 < (s + 1) * tempo.
    const auto sample = static_cast<std::uint64_t>(ms) * kSlotSampleRate / 1000;
    // At 120 BPM, 125 ms is sample 3906, and (3907 * 120 - 1) / 468750 = 1. Step 1 starts at
    // floor(3906.25) = 3906, so step 1 has begun.
    const std::uint64_t step =
        ((sample + 1) * static_cast<std::uint64_t>(grid.tempo) - 1) / (kSlotSampleRate * 15);
    return static_cast<int>(
        std::min<std::uint64_t>(step, static_cast<std::uint64_t>(grid.length - 1)));
}

int MostKitBars(int steps) {
    // A step count below 1 would divide by zero, so it is given the full kMostBars.
    if (steps < 1) return kMostBars;
    // 1024 / 16 = 64 bars, 1024 / 32 = 32, and 1024 / 48 = 21, rounded down.
    return static_cast<int>(
        std::min<std::uint64_t>(kMostBars, kMostRenderedSteps / static_cast<std::uint64_t>(steps)));
}

bool KitLengthFits(int steps, int bars) {
    return bars <= MostKitBars(steps);
}

std::string KitRenderLimitText() {
    std::string text = "Export WAV plays at most " + std::to_string(kMostRenderedSteps) + " steps:";
    // Gives "Export WAV plays at most 1024 steps: 64 bars of 16, 32 bars of 32, 16 bars of 64
    // steps."
    for (std::size_t i = 0; i < kKitLengths.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(MostKitBars(kKitLengths[i])) + " bars of " +
                std::to_string(kKitLengths[i]);
    }
    return text + " steps.";
}

}  // namespace brevik

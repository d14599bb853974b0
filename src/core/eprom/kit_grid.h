#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_table.h"
#include "core/status.h"

namespace brevik {

// The Kit Audition's step grid, one model for the desktop window and the web page: one row of
// steps per slot, all rows as long as the grid.

// The grid lengths offered; a pattern of another length up to kMostKitSteps keeps its own.
inline constexpr std::array<int, 3> kKitLengths = {16, 32, 64};
inline constexpr int kMostKitSteps = 64;

struct KitGrid {
    int length = 16;                                // steps per row
    std::array<std::vector<bool>, SlotCount> hits;  // per slot in screen order; true: a hit
    int tempo = kDefaultTempo;
    int bars = kDefaultBars;  // how often Export WAV plays the pattern
    bool operator==(const KitGrid&) const = default;
};

// What the grid holds on first opening: kRockBeat over one bar of sixteenths.
KitGrid RockBeatGrid();

// The grid as a pattern with its tempo: a line per slot that has a hit, in screen order, each as
// long as the grid. With no hit at all the first slot's rests stay, so the length does.
KitPattern PatternOfGrid(const KitGrid& grid);
// The grid as pattern text, the text Save Pattern writes.
std::string KitGridText(const KitGrid& grid);

// The grid showing `pattern`: its own length (an empty pattern keeps grid.length), shorter lines
// resting to it; its tempo when it has one, its bar count when it has one the renderer takes;
// bars beyond MostKitBars of the new length come down to it. Fails for a pattern longer than
// kMostKitSteps ("the pattern has 80 steps; the Kit Audition grid holds at most 64"): the
// caller names the file; the grid is then unchanged.
Status ShowPatternInGrid(const KitPattern& pattern, KitGrid& grid);

// A click on a step cell: a rest becomes a hit and a hit a rest. False (nothing changed) for a
// cell outside the grid.
bool ToggleGridStep(KitGrid& grid, int slot, int step);
// A new grid length. Growing repeats the steps there are, so the beat goes on; shrinking cuts.
// False (nothing changed) for the grid's own length, one outside 1..kMostKitSteps, or one whose
// grid.bars bars would be more than kMostRenderedSteps steps.
bool ResizeGrid(KitGrid& grid, int steps);

// One repetition of the pattern, in milliseconds: where the next loop starts.
int KitLoopMilliseconds(const KitGrid& grid);

// The step of the grid sounding `ms` milliseconds after a loop began (the last step for a
// time past the loop's end): where a window marks the beat.
int KitStepAt(const KitGrid& grid, std::int64_t ms);

// The most bars Export WAV plays a grid of `steps` steps: no rendering runs longer than
// kMostRenderedSteps (1024) steps, so 64 bars of 16 steps, 32 of 32, 16 of 64.
int MostKitBars(int steps);
// True when `bars` bars of `steps` steps stay within kMostRenderedSteps.
bool KitLengthFits(int steps, int bars);
// The limit as the window tells it beside its bar count.
std::string KitRenderLimitText();

}  // namespace brevik

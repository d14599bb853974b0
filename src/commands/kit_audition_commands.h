#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "commands/app_state.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"

namespace brevik {

// Tools > Kit Audition...: the kit heard as a kit, playing a drum pattern, before an EPROM is
// burnt. Every sound is what the image built from the slots as they stand will hold.

inline constexpr char kKitCaption[] = "Kit Audition";
// The grid lengths offered; a pattern of another length up to kMostKitSteps keeps its own.
inline constexpr std::array<int, 3> kKitLengths = {16, 32, 64};
inline constexpr int kMostKitSteps = 64;

// The grid as a pattern with its tempo: a line per slot that has a hit, in screen order, each as
// long as the grid. With no hit at all the first slot's rests stay, so the length does.
KitPattern PatternOfGrid(const KitGrid& grid);

// The grid showing `pattern`: shorter lines rest to its length (an empty pattern keeps
// grid.length), its tempo when it has one; bars beyond MostKitBars of the new length come down
// to it. Fails for a pattern longer than kMostKitSteps; the grid is then unchanged.
Status ShowPatternInGrid(const KitPattern& pattern, KitGrid& grid);

// One repetition of the pattern, in milliseconds: where the next loop starts.
int KitLoopMilliseconds(const KitGrid& grid);

// The step of the grid sounding `ms` milliseconds after a loop began (the last step for a
// time past the loop's end): where the window marks the beat.
int KitStepAt(const KitGrid& grid, std::int64_t ms);

// The most bars Export WAV plays a grid of `steps` steps: no rendering runs longer than
// kMostRenderedSteps (1024) steps, so 64 bars of 16 steps, 32 of 32, 16 of 64.
int MostKitBars(int steps);
// True when `bars` bars of `steps` steps stay within kMostRenderedSteps.
bool KitLengthFits(int steps, int bars);
// The limit as the window tells it beside its bar count.
std::string KitRenderLimitText();

// A click on a step cell: a rest becomes a hit and a hit a rest.
void ToggleKitStep(AppState& state, int slot, int step);
// A new grid length. Growing repeats the steps there are, so the beat goes on; shrinking cuts.
// A length whose kit.bars bars would be more than kMostRenderedSteps steps is ignored.
void SetKitLength(AppState& state, int steps);
// Tempo in BPM and the bar count of Export WAV; values out of range, or bars beyond
// MostKitBars of the grid's length, are ignored.
void SetKitTempo(AppState& state, int bpm);
void SetKitBars(AppState& state, int bars);

// "Open Pattern...": a pattern file into the grid. A file that is no pattern is shown with its
// name and line, and the grid stays as it was.
void OpenKitPattern(AppState& state);
// "Save Pattern...": the grid as pattern text, never over a slot's sound or the project.
void SaveKitPattern(AppState& state);
// "Open MIDI...": a MIDI file into the grid, each hit on its nearest sixteenth, at most
// kMostKitSteps steps. The status says how many hits moved and how many were dropped (no slot,
// beyond the grid, a second hit of a slot on one step); a file that is no MIDI file, or none
// of whose hits comes into the grid, is shown with its name and the grid stays as it was.
void OpenKitMidi(AppState& state);
// "Save MIDI...": the grid once as a MIDI file, the file brevik-cli pattern-to-midi writes for
// the same pattern and tempo with --bars 1; the status names the notes it gave the slots, for
// the machine's note map. Never over a slot's sound or the project.
void SaveKitMidi(AppState& state);
// "Export WAV...": the kit playing the pattern kit.bars times, the file brevik-cli render
// writes for the same sounds, pattern, tempo and bar count. A grid without a hit is refused
// with a notice before the file dialog.
void ExportKitWav(AppState& state);

// Play: renders one repetition of the pattern from the slots as they stand and plays it; a
// grid without a hit plays nothing for a loop's length, so hits clicked in are heard next.
// With every slot empty there is nothing to hear: the status says so and no loop starts.
// Gives the milliseconds until the next loop, or 0 when nothing could be played (the user
// was told why) and the loop ends.
int StartKitAudition(AppState& state);
// The next loop, from the slots as they stand now: a sound changed in the main window is heard
// from here on. 0 when the loop has stopped.
int NextKitLoop(AppState& state);
void StopKitAudition(AppState& state);

// The Ui the kit commands talk through: the Kit Audition window's own when there is one.
Ui& KitUi(AppState& state);

// Keeps the grid in the settings file, beside the paths, when it changed since it was last
// kept: the next run starts with it. Every change of the grid is kept at once, so a crash loses
// nothing; a failure to write is told once (then not on every click until a write works), and
// the program tries again on exit. Throws IniWriteError when the file cannot be written.
void KeepKitPattern(AppState& state);
// At start: the grid kept in the settings file, when there is one. A kept pattern that cannot
// be read or shown is said once; the grid then holds the default beat, and the settings file
// keeps the user's section until the grid is changed.
void RestoreKitPattern(AppState& state);

// A project's PATTERN section into the grid after the project was loaded from `path`; the
// grid stays for a project without one (an older Brevik's), and for one it cannot show, with a
// notice saying why.
void LoadKitFromProject(AppState& state, const std::string& path);

}  // namespace brevik

#pragma once

#include <optional>
#include <string>

#include "commands/app_state.h"

namespace brevik {

// The target Balance Levels asks for, from what the user typed: a loudness in LUFS (-60 to 0,
// decimals allowed, "LUFS" after it allowed); nothing for anything else.
std::optional<double> ParseLoudnessTarget(const std::string& typed);

// The limiting Balance Levels asks for: dB from 0 to 12 (decimals allowed, "dB" after it
// allowed); nothing for anything else.
std::optional<double> ParseLimitDb(const std::string& typed);

// Tools > Balance Levels...: every slot's sound made equally loud (with no peak above
// -0.3 dBFS) and written, with a project naming them, into a folder of the user's choice
// (proposed: Instruments/<project name>_balanced); the slots then hold the balanced sounds.
// A peak limiter may lower sharp peaks so that a sound reaches the level (as --limit does).
// The sounds the slots held are never changed.
void BalanceLevels(AppState& state);

// True while Tools > Undo Balance has something to take back: a Balance Levels since the last
// project was started or opened, and every slot still holds what it put there.
bool CanUndoBalance(const AppState& state);

// Tools > Undo Balance: the slots hold again what they held just before the last Balance
// Levels, and the project is again the one they came from. What the user changed since in the
// project (its encoding, its pattern, a save under another name) stays. The balanced files
// stay on disk.
void UndoBalance(AppState& state);

}  // namespace brevik

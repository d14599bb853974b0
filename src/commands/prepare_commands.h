#pragma once

#include <string>
#include <vector>

#include "commands/app_state.h"
#include "commands/slot_commands.h"
#include "core/eprom/slot_analysis.h"

namespace brevik {

// Tools > Prepare Sound for Slot... and the slot row's context menu: choose a sound of any
// format, prepare it into the instruments folder as "<name>_31250.wav", then fill the slot
// through the ordinary sound check.
void PrepareSoundForSlot(AppState& state, int slot);

// The same for a sound already chosen (or dropped). True when the slot was filled.
bool PrepareAndFill(AppState& state, int slot, const std::string& sourcePath);

// Files dropped on the window. On a slot row (slot 0..23) sounds fill that slot and the
// following ones in screen order; a sound that is not already a correct slot sound is offered
// preparation first. A project file dropped anywhere (slot -1 too) loads as Open does.
void DropFiles(AppState& state, int slot, const std::vector<std::string>& paths);

// The slot row's "Play as Encoded": plays what the image will hold for the slot (cut to its
// range, encoded and decoded back) at 31250 Hz through the same player as Play.
void PlayAsEncoded(AppState& state, int slot);

// Tools > Slot Overview: the 24 slots in screen order as the image will hold them.
std::vector<SlotReport> OverviewReports(AppState& state);

}  // namespace brevik

#pragma once

#include <string>

#include "commands/app_state.h"

namespace brevik {

// Tools > Prepare Sound for Slot... and the slot row's context menu: choose a sound of any
// format, prepare it into the instruments folder as "<name>_31250.wav", then fill the slot
// through the ordinary sound check.
void PrepareSoundForSlot(AppState& state, int slot);

// The same for a sound already chosen (or dropped). True when the slot was filled.
bool PrepareAndFill(AppState& state, int slot, const std::string& sourcePath);

// The slot row's mark: prepares the sound the slot already holds (found as the image builder
// finds it) into a copy that fits, and fills the slot with the copy. Nothing for an empty slot.
void PrepareSlotSound(AppState& state, int slot);

}  // namespace brevik

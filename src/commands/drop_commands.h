#pragma once

#include <string>
#include <vector>

#include "commands/app_state.h"

namespace brevik {

// Files dropped on the window. On a slot row (slot 0..23) sounds fill that slot and the
// following ones in screen order; a sound that is not already a correct slot sound is offered
// preparation first. A project file dropped anywhere (slot -1 too) loads as Open does.
void DropFiles(AppState& state, int slot, const std::vector<std::string>& paths);

}  // namespace brevik

#pragma once

#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_analysis.h"

namespace brevik {

// Tools > Slot Overview: the 24 slots in screen order as the image will hold them.
std::vector<SlotReport> OverviewReports(AppState& state);

}  // namespace brevik

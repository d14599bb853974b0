#pragma once

#include <optional>
#include <vector>

#include "commands/app_state.h"
#include "core/eprom/slot_analysis.h"

namespace brevik {

// Tools > Slot Overview: the 24 slots in screen order as the image will hold them.
std::vector<SlotReport> OverviewReports(AppState& state);

// How loud each slot plays (see loudness.h), in LUFS: nothing for an empty or silent slot, or
// when the loudness cannot be measured.
std::vector<std::optional<double>> OverviewLoudness(const std::vector<SlotReport>& reports);

}  // namespace brevik

/*
 * Builds the Slot Overview data: one AnalyzeSlot report per slot in SlotTable order, from the
 * slot's current text, the program folder and the project encoding. It then gives one loudness
 * entry per report, at the same index.
 */
#include "commands/slot_overview_commands.h"

#include "core/audio/loudness.h"
#include "core/eprom/slot_table.h"

namespace brevik {

std::vector<SlotReport> OverviewReports(AppState& state) {
    std::vector<SlotReport> reports;
    reports.reserve(SlotCount);
    for (int i = 0; i < SlotCount; ++i) {
        reports.push_back(AnalyzeSlot(SlotTable[static_cast<std::size_t>(i)],
                                      state.ui.view.SlotText(i), state.programFolder,
                                      state.encoding));
    }
    return reports;
}

std::vector<std::optional<double>> OverviewLoudness(const std::vector<SlotReport>& reports) {
    std::vector<std::optional<double>> loudness;
    for (const SlotReport& report : reports) {
        const Result<double> lufs = MomentaryMaxLufs(report.heard);
        // A failed measurement and a silent result both become an empty entry, so the list stays
        // index-aligned with the reports.
        if (lufs && !IsSilentLoudness(*lufs)) {
            loudness.emplace_back(*lufs);
        } else {
            loudness.emplace_back();
        }
    }
    return loudness;
}

}  // namespace brevik

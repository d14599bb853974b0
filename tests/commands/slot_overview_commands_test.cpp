#include "commands/slot_overview_commands.h"

#include <gtest/gtest.h>

#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

class SlotOverviewCommands : public test::CommandTest {};

// Every slot in screen order, read as the image builder reads it: a name relative to the
// program folder is found there.
TEST_F(SlotOverviewCommands, ReportsEverySlotAsTheImageWillHoldIt) {
    const int bd1 = FindSlot("BD1");
    const int sd1 = FindSlot("SD1");
    const int cowb = FindSlot("Cowb");
    const int chna = FindSlot("Chna");
    test::WriteRampWav(home / "ramp.wav", 5000);  // longer than BD1's 4,096 samples
    test::MakeFolder(home / "prog");
    test::WriteRampWav(home / "prog/short.wav", 100);
    ui.slotTexts[bd1] = home / "ramp.wav";
    ui.slotTexts[sd1] = "short.wav";
    ui.slotTexts[cowb] = home / "gone.wav";

    ui.Script({});  // read without a word to the user
    const std::vector<SlotReport> reports = OverviewReports(state);
    ASSERT_EQ(reports.size(), std::size_t{SlotCount});
    EXPECT_EQ(reports[bd1].heard.size(), 4096u);
    EXPECT_TRUE(reports[bd1].tooLong);
    EXPECT_EQ(reports[sd1].heard.size(), 100u);
    EXPECT_FALSE(reports[sd1].missing);
    EXPECT_TRUE(reports[cowb].missing);
    EXPECT_TRUE(reports[chna].empty);
}

}  // namespace
}  // namespace brevik

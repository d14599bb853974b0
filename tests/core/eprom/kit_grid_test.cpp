#include "core/eprom/kit_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace brevik {
namespace {

// The text of one slot's row: x a hit, . a rest.
std::string Row(const KitGrid& grid, const char* key) {
    return StepsText(grid.hits[static_cast<std::size_t>(FindSlot(key))]);
}

// How a pattern of any length comes into the grid, one rule for the window and the page: its
// own length up to 64 steps, rests to the longest line, more refused with the grid unchanged.
TEST(KitGrid, APatternKeepsItsLengthUpToSixtyFourSteps) {
    struct Case {
        const char* name;
        std::string pattern;
        int length;       // of the grid after; 0: refused
        const char* bd1;  // BD1's row after
        const char* error;
    };
    const std::string x64 = std::string(64, 'x');
    const Case cases[] = {
        {"16 steps stay 16", "BD1 x...x...x...x...", 16, "x...x...x...x...", ""},
        {"24 steps stay 24, not the next offered length", "BD1 x.....................x.", 24,
         "x.....................x.", ""},
        {"a short line rests to the longest", "BD1 x\nSD1 .......x", 8, "x.......", ""},
        {"a single step", "BD1 x", 1, "x", ""},
        {"64 steps, the most", "BD1 " + x64, 64, x64.c_str(), ""},
        {"65 steps are refused", "BD1 " + x64 + "x", 0, "",
         "the pattern has 65 steps; the Kit Audition grid holds at most 64"},
        {"256 steps are refused", "BD1 " + std::string(256, '.'), 0, "",
         "the pattern has 256 steps; the Kit Audition grid holds at most 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<KitPattern> pattern = ParseKitPattern(c.pattern);
        ASSERT_TRUE(pattern) << pattern.error();
        KitGrid grid = RockBeatGrid();
        const KitGrid before = grid;
        const Status shown = ShowPatternInGrid(*pattern, grid);
        if (c.length == 0) {
            ASSERT_FALSE(shown);
            EXPECT_EQ(shown.error(), c.error);
            EXPECT_EQ(grid, before);
            continue;
        }
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ(grid.length, c.length);
        EXPECT_EQ(Row(grid, "BD1"), c.bd1);
        // Every row as long as the grid; slots the pattern does not name rest.
        for (const std::vector<bool>& row : grid.hits) {
            EXPECT_EQ(row.size(), static_cast<std::size_t>(c.length));
        }
        EXPECT_EQ(Row(grid, "HHCL"), std::string(static_cast<std::size_t>(c.length), '.'));
        // The grid's text reads back as the same grid.
        KitGrid again = RockBeatGrid();
        ASSERT_TRUE(ShowPatternInGrid(*ParseKitPattern(KitGridText(grid)), again));
        EXPECT_EQ(again, grid);
    }
}

TEST(KitGrid, TempoAndBarsComeInWithThePatternWithinWhatARenderPlays) {
    KitGrid grid = RockBeatGrid();
    grid.bars = 64;
    KitPattern pattern = *ParseKitPattern("tempo 97\nBD1 " + std::string(64, 'x'));
    ASSERT_TRUE(ShowPatternInGrid(pattern, grid));
    EXPECT_EQ(grid.tempo, 97);
    EXPECT_EQ(grid.bars, 16);  // 16 bars of 64 steps are the 1024 a rendering plays
    pattern = *ParseKitPattern("BD1 x...");
    pattern.bars = 40;
    ASSERT_TRUE(ShowPatternInGrid(pattern, grid));
    EXPECT_EQ(grid.tempo, 97);  // no tempo line: the grid's stays
    EXPECT_EQ(grid.bars, 40);
    // An empty pattern keeps the grid's length and clears it.
    ASSERT_TRUE(ShowPatternInGrid(KitPattern{}, grid));
    EXPECT_EQ(grid.length, 4);
    EXPECT_EQ(KitGridText(grid), "tempo 97\nBD1 ....\n");
}

TEST(KitGrid, TogglesAndResizesInsideTheGridOnly) {
    KitGrid grid = RockBeatGrid();
    EXPECT_TRUE(ToggleGridStep(grid, FindSlot("SD1"), 1));
    EXPECT_EQ(Row(grid, "SD1"), ".x..x.......x...");
    EXPECT_TRUE(ToggleGridStep(grid, FindSlot("SD1"), 1));
    const KitGrid rock = grid;
    EXPECT_FALSE(ToggleGridStep(grid, FindSlot("SD1"), 16));
    EXPECT_FALSE(ToggleGridStep(grid, SlotCount, 0));
    EXPECT_FALSE(ToggleGridStep(grid, -1, 0));
    EXPECT_EQ(grid, rock);

    // Growing repeats the beat, shrinking cuts; lengths beyond the grid or the render are not
    // taken.
    EXPECT_TRUE(ResizeGrid(grid, 24));
    EXPECT_EQ(Row(grid, "BD1"), "x.......x.x.....x.......");
    EXPECT_TRUE(ResizeGrid(grid, 6));
    EXPECT_EQ(Row(grid, "BD1"), "x.....");
    const KitGrid six = grid;
    EXPECT_FALSE(ResizeGrid(grid, 6));
    EXPECT_FALSE(ResizeGrid(grid, 0));
    EXPECT_FALSE(ResizeGrid(grid, 65));
    grid.bars = 64;
    EXPECT_FALSE(ResizeGrid(grid, 32));  // 64 bars of 32 are more than a rendering plays
    grid.bars = six.bars;
    EXPECT_EQ(grid, six);
}

}  // namespace
}  // namespace brevik

/*
 * Checks the invariants of the slot table. Taken in image order, the slot ranges follow the header
 * with no gap and fill a 524,288-byte image. Capacity labels agree with capacities, and
 * SlotTable's screen order differs from image order. Key lookup is exact with FindSlot and
 * case-blind with FindSlotIgnoringCase, and each slot's key-map cell is taken once.
 */
#include "core/eprom/slot_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "core/io/path_text.h"

namespace brevik {
namespace {

TEST(SlotTable, RangesAreContiguousInImageOrderAndFillTheImage) {
    // Starting at HeaderWords, and counting the header's bytes too, each range must begin where
    // the previous one ended.
    std::uint32_t next = HeaderWords;
    std::uint64_t bytes = HeaderWords * 2;
    for (int index : SlotsInImageOrder()) {
        const SoundSlot& s = SlotTable[index];
        EXPECT_EQ(s.FirstWord, next) << s.Key;
        EXPECT_EQ(s.CapacityBytes, (s.EndWord - s.FirstWord) * 2) << s.Key;
        next = s.EndWord;
        bytes += s.CapacityBytes;
    }
    EXPECT_EQ(next, ImageWords);
    // Since each capacity is twice its word count, this total forces ImageWords to be 262,144.
    EXPECT_EQ(bytes, 524288u);
}

TEST(SlotTable, CapacityLabelsAgreeWithCapacities) {
    for (const SoundSlot& s : SlotTable) {
        std::string digits;
        // Only digits are kept, so any separators in a label are ignored before comparing.
        for (char c : s.CapacityLabel) {
            if (c >= '0' && c <= '9') digits += c;
        }
        EXPECT_EQ(std::stoul(digits), s.CapacityBytes) << s.Key;
    }
}

TEST(SlotTable, ScreenAndImageOrdersDiffer) {
    const char* imageOrder[] = {"BD1",  "BD2",  "BD3",  "SD1",  "SD2",  "SD3",  "Clvs", "Shak",
                                "TomH", "TomM", "TomL", "HHOP", "Clps", "Timb", "Crs1", "Crs2",
                                "Rid2", "Rid1", "Chna", "Tamb", "Cowb", "Agog", "Cong", "HHCL"};
    for (int i = 0; i < SlotCount; ++i) {
        EXPECT_EQ(SlotTable[SlotsInImageOrder()[i]].Key, imageOrder[i]);
    }
    EXPECT_EQ(FindSlot("Clvs"), 20);  // 21st row on screen, 7th range in the image
    EXPECT_EQ(FindSlot("HHCL"), 15);
    EXPECT_EQ(FindSlot("hhcl"), -1);  // keys are exact
}

TEST(SlotTable, TypedKeysAreFoundInAnyLetterCase) {
    for (int i = 0; i < SlotCount; ++i) {
        const std::string key(SlotTable[i].Key);
        EXPECT_EQ(FindSlotIgnoringCase(key), i) << key;
        EXPECT_EQ(FindSlotIgnoringCase(ToLowerAscii(key)), i) << key;
        std::string upper = key;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindSlotIgnoringCase(upper), i) << key;
    }
    // A trailing space, a prefix of a key and an unknown key are all unmatched.
    for (const char* typed : {"", "hhcl ", "hh", "BD4"}) EXPECT_EQ(FindSlotIgnoringCase(typed), -1);
}

TEST(SlotTable, PlacesOnScreenAndInKeyMapAreEachTakenOnce) {
    std::set<std::pair<int, int>> rows, cells;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& s = SlotTable[i];
        // Three rows fill each panel, so index 4 is panel 2, row 2.
        EXPECT_EQ(s.Panel, i / 3 + 1) << s.Key;
        EXPECT_EQ(s.Row, i % 3 + 1) << s.Key;
        EXPECT_TRUE(cells.insert({s.KeyMapRow, s.KeyMapColumn}).second) << s.Key;
    }
    EXPECT_EQ(cells.size(), 24u);
}

}  // namespace
}  // namespace brevik

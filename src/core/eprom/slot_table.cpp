/*
 * Holds the fixed geometry of the 24 sound slots, listed in screen order, and the lookups over it.
 * SlotsInImageOrder turns each slot's 1-based ImageOrder into a table index, computing this once.
 * FindSlot and FindSlotIgnoringCase search the table by key. All three give indexes into
 * SlotTable, and the searches give -1 when no key matches.
 */
#include "core/eprom/slot_table.h"

#include <algorithm>

#include "core/io/path_text.h"

namespace brevik {

// Each row's CapacityBytes is 2 * (EndWord - FirstWord); for BD1, (5120 - 1024) * 2 = 8192. Taken
// in ImageOrder, the ranges follow one another without gaps from HeaderWords (1024) to ImageWords
// (262144).
const std::array<SoundSlot, SlotCount> SlotTable = {{
    {"BD1", "Bass Drum 1", 1, 1, "[8,192 bytes]", 8192, "BD1", 1, 1, 1, 1024, 5120},
    {"BD2", "Bass Drum 2", 1, 2, "[28,672 bytes]", 28672, "BD2", 2, 1, 2, 5120, 19456},
    {"BD3", "Bass Drum 3", 1, 3, "[8,192 bytes]", 8192, "BD3", 3, 1, 3, 19456, 23552},
    {"SD1", "Snare Drum 1", 2, 1, "[18,432 bytes]", 18432, "SD1", 1, 2, 4, 23552, 32768},
    {"SD2", "Snare Drum 2", 2, 2, "[32,768 bytes]", 32768, "SD2", 2, 2, 5, 32768, 49152},
    {"SD3", "Snare Drum 3", 2, 3, "[12,288 bytes]", 12288, "SD3", 3, 2, 6, 49152, 55296},
    {"TomH", "Tom Hi", 3, 1, "[12,288 bytes]", 12288, "TOM HI", 1, 3, 9, 65536, 71680},
    {"TomM", "Tom Mid", 3, 2, "[14,336 bytes]", 14336, "TOM MID", 1, 4, 10, 71680, 78848},
    {"TomL", "Tom Lo", 3, 3, "[20,480 bytes]", 20480, "TOM LO", 1, 5, 11, 78848, 89088},
    {"Cowb", "Cowbell", 4, 1, "[10,240 bytes]", 10240, "COWBELL", 2, 3, 21, 242688, 247808},
    {"Clps", "Claps", 4, 2, "[12,288 bytes]", 12288, "CLAPS", 2, 4, 13, 111616, 117760},
    {"Shak", "Shaker", 4, 3, "[12,288 bytes]", 12288, "SHAKER", 2, 5, 8, 59392, 65536},
    {"Agog", "Agogo", 5, 1, "[6,144 bytes]", 6144, "AGOGO", 3, 3, 22, 247808, 250880},
    {"Cong", "Conga", 5, 2, "[14,336 bytes]", 14336, "CONGA", 3, 4, 23, 250880, 258048},
    {"Tamb", "Tambourine", 5, 3, "[10,240 bytes]", 10240, "TAMBOURINE", 3, 5, 20, 237568, 242688},
    {"HHCL", "Hi Hat Closed", 6, 1, "[8,192 bytes]", 8192, "HH CLOSE", 1, 6, 24, 258048, 262144},
    {"HHOP", "Hi Hat Open", 6, 2, "[45,056 bytes]", 45056, "HH OPEN", 2, 6, 12, 89088, 111616},
    {"Timb", "Timbale", 6, 3, "[26,624 bytes]", 26624, "TIMBALE", 3, 6, 14, 117760, 131072},
    {"Rid1", "Ride 1", 7, 1, "[49,152 bytes]", 49152, "RIDE 1", 1, 7, 18, 196608, 221184},
    {"Rid2", "Ride 2", 7, 2, "[30,720 bytes]", 30720, "RIDE 2", 2, 7, 17, 181248, 196608},
    {"Clvs", "Claves", 7, 3, "[8,192 bytes]", 8192, "CLAVES", 3, 7, 7, 55296, 59392},
    {"Crs1", "Crash 1", 8, 1, "[71,680 bytes]", 71680, "CRASH 1", 1, 8, 15, 131072, 166912},
    {"Crs2", "Crash 2", 8, 2, "[28,672 bytes]", 28672, "CRASH 2", 2, 8, 16, 166912, 181248},
    {"Chna", "China", 8, 3, "[32,768 bytes]", 32768, "CHINA", 3, 8, 19, 221184, 237568},
}};

const std::array<int, SlotCount>& SlotsInImageOrder() {
    // A function-local static, so the order is built on the first call only and later calls return
    // the same array.
    static const std::array<int, SlotCount> order = [] {
        std::array<int, SlotCount> o{};
        for (std::size_t i = 0; i < SlotTable.size(); ++i) {
            // ImageOrder counts from 1, so it is shifted down to an array position. For example,
            // Clvs (index 20, ImageOrder 7) sets o[6] = 20. Each value 1..24 appears once in the
            // table, so every entry of o is written.
            o[static_cast<std::size_t>(SlotTable[i].ImageOrder - 1)] = static_cast<int>(i);
        }
        return o;
    }();
    return order;
}

// Linear search over the 24 keys. The first match wins, and its index is the iterator's distance
// from the table's start.
int FindSlot(std::string_view key) {
    auto it = std::find_if(SlotTable.begin(), SlotTable.end(),
                           [&](const SoundSlot& s) { return s.Key == key; });
    return it == SlotTable.end() ? -1 : static_cast<int>(it - SlotTable.begin());
}

// The same search as FindSlot, with keys compared by EqualsIgnoreAsciiCase.
int FindSlotIgnoringCase(std::string_view key) {
    auto it = std::find_if(SlotTable.begin(), SlotTable.end(),
                           [&](const SoundSlot& s) { return EqualsIgnoreAsciiCase(s.Key, key); });
    return it == SlotTable.end() ? -1 : static_cast<int>(it - SlotTable.begin());
}

}  // namespace brevik

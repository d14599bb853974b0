#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevik {

// Geometry of a 27C400 image, in 16-bit words.
inline constexpr std::uint32_t ImageWords = 262144;  // 524,288 bytes
inline constexpr std::uint32_t HeaderWords = 1024;   // silent range before the first sound
inline constexpr std::uint32_t ImageBytes = ImageWords * 2;

inline constexpr int SlotCount = 24;

// One of the 24 fixed sound positions of the drum machine's sound EPROM.
struct SoundSlot {
    std::string_view Key;            // control-name suffix and project-file key
    std::string_view Caption;        // bold caption of the slot's row
    int Panel;                       // 1..8, top to bottom in the slot area
    int Row;                         // 1..3 inside the panel
    std::string_view CapacityLabel;  // "[8,192 bytes]"
    std::uint32_t CapacityBytes;     // always (EndWord - FirstWord) * 2
    std::string_view KeyMapLabel;    // label in the key map grid
    int KeyMapRow;                   // 1..3
    int KeyMapColumn;                // 1..8
    int ImageOrder;                  // 1..24: position of the range in the image
    std::uint32_t FirstWord;         // first word of the range in the image
    std::uint32_t EndWord;           // first word after the range
};

// The 24 slots in screen order (the order of the main window's rows and of project files).
extern const std::array<SoundSlot, SlotCount> SlotTable;

// Indexes into SlotTable, in the order the ranges lie in the image.
const std::array<int, SlotCount>& SlotsInImageOrder();

// The key of a slot by its index into SlotTable ("BD1"), for messages.
inline std::string_view KeyOfSlot(int slot) {
    return SlotTable[static_cast<std::size_t>(slot)].Key;
}

// Index into SlotTable of the slot with this key (exact spelling), or -1.
int FindSlot(std::string_view key);

// The same for a key a user typed: letter case is ignored, as in project files. No two keys
// differ in case alone.
int FindSlotIgnoringCase(std::string_view key);

// The texts of the 24 slot edit boxes, in screen order: the one store of the sound assignment.
using SlotTexts = std::array<std::string, SlotCount>;

}  // namespace brevik

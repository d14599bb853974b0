// The sound check reads the first 44 bytes of any file a user picks.
#include "fuzz_input.h"
#include "core/eprom/slot_table.h"
#include "core/audio/sound_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    std::string path = fuzz::WriteInput("sound.wav", data, size);
    for (const SoundSlot& slot : {SlotTable[0], SlotTable[21]}) {
        SoundHeaderCheck check = CheckSoundHeader(path, slot.CapacityBytes);
        if (!check.opened || check.notes.size() > 4) std::abort();
        for (std::size_t i = size; i < 44; ++i) {
            if (check.header[i] != 0xFF) std::abort();  // past the end reads as 0xFF
        }
        int gauge = GaugePercent(FileSizeOf(path), slot.CapacityBytes);
        if (gauge < 0 || gauge > 100) std::abort();
    }
    return 0;
}

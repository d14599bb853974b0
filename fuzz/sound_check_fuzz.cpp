// The sound check reads the first 44 bytes of any file a user picks.
#include <algorithm>
#include <array>

#include "core/audio/sound_check.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    for (const SoundSlot& slot : {SlotTable[0], SlotTable[21]}) {
        MemorySource sound({data, size}, "sound.wav");
        SoundHeaderCheck check = CheckSoundHeader(sound, slot.CapacityBytes);
        if (!check.opened || check.notes.size() > 4) std::abort();
        // Past the end reads as 0xFF: the fields are those of the bytes padded so.
        std::array<std::uint8_t, 44> padded;
        padded.fill(0xFF);
        std::copy_n(data, std::min<std::size_t>(size, 44), padded.begin());
        const SoundHeader expected = ParseSoundHeader(padded);
        const SoundHeader& h = check.header;
        if (h.riffSize != expected.riffSize || h.dataSize != expected.dataSize ||
            h.sampleRate != expected.sampleRate || h.bitsPerSample != expected.bitsPerSample ||
            h.formatTag != expected.formatTag || h.channels != expected.channels ||
            h.plainLayout != expected.plainLayout) {
            std::abort();
        }
        if (size <= 34 && h.bitsPerSample != 0xFFFF) std::abort();
        // A sound taken as it is has nothing to tell and plays only its samples.
        if (IsReadySlotSound("sound.wav", check) && (!check.notes.empty() || !h.plainLayout)) {
            std::abort();
        }
        int gauge = GaugePercent(size, slot.CapacityBytes);
        if (gauge < 0 || gauge > 100) std::abort();
    }
    return 0;
}

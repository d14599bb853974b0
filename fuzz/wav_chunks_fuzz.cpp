// The chunk walk reads any file a slot names, on every change of the slot's text.
#include "core/audio/wav_chunks.h"
#include "core/eprom/slot_mark.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    MemorySource sound({data, size}, "sound.wav");
    Result<SlotMark> mark = MarkSlotSound(sound, SlotTable[0].CapacityBytes);
    if (!mark) std::abort();  // memory never fails to read
    const WavChunks& c = mark->chunks;
    // The data found lies inside the file, after the RIFF header and a chunk header.
    if (c.dataFound &&
        (c.dataOffset < 20 || c.dataOffset > size || c.dataBytes > size - c.dataOffset ||
         c.dataBytes > c.dataDeclared || c.dataCutShort != (c.dataBytes < c.dataDeclared))) {
        std::abort();
    }
    if (!c.dataFound && (c.dataBytes != 0 || c.dataCutShort)) std::abort();
    if (c.formatFound && !c.riffWave) std::abort();
    if (mark->longer && !c.dataFound) std::abort();
    // A mark is said exactly when there is one; the check's line always.
    if (SlotMarkText(*mark).empty() == mark->any() || DataChunkLine(*mark).empty()) std::abort();
    return 0;
}

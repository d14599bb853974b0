#include "core/eprom/slot_sound.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

std::string ResolveSlotPath(const std::string& slotText, const std::string& programFolder) {
    return PathExists(slotText) ? slotText : programFolder + slotText;
}

Result<SlotSound> EncodeSlot(const std::string& slotText, const std::string& programFolder,
                             std::span<std::uint8_t> range) {
    return EncodeSlotFile(ResolveSlotPath(slotText, programFolder), range);
}

Result<SlotSound> EncodeSlotFile(const std::string& path, std::span<std::uint8_t> range) {
    FileSource sound;
    if (Status opened = sound.Open(path); !opened) {
        std::fill(range.begin(), range.end(), std::uint8_t{0});
        return opened;
    }
    // Three reads in all (the header, the range, one sample past it), each straight into its
    // place: a stream buffer would only copy the bytes once more on their way.
    sound.Unbuffered();
    return EncodeSlotSound(sound, range);
}

Result<SlotSound> EncodeSlotSound(ByteSource& sound, std::span<std::uint8_t> range) {
    auto failed = [&](const Status& why) -> Result<SlotSound> {
        std::fill(range.begin(), range.end(), std::uint8_t{0});
        return why;
    };
    std::array<std::uint8_t, kWavHeaderBytes> header;
    header.fill(0xFF);
    const Result<std::size_t> headerBytes = sound.Read(header.data(), header.size());
    if (!headerBytes) return failed(headerBytes.status());
    std::size_t bytes = 0;
    std::size_t beyond = 0;
    if (*headerBytes == header.size()) {
        const Result<std::size_t> taken = sound.Read(range.data(), range.size());
        if (!taken) return failed(taken.status());
        bytes = *taken;
        // One more whole sample past the slot's end tells a sound that is cut off.
        std::uint8_t next[2];
        if (bytes == range.size()) {
            const Result<std::size_t> more = sound.Read(next, sizeof next);
            if (!more) return failed(more.status());
            beyond = *more;
        }
    }
    SlotSound result;
    result.header = ParseSoundHeader(header);
    result.samplesTaken = static_cast<std::uint32_t>(bytes / 2);
    result.longer = beyond == 2;
    // Silence after the sound; this also drops a last odd byte.
    std::fill(range.begin() + static_cast<std::ptrdiff_t>(2 * result.samplesTaken), range.end(),
              std::uint8_t{0});
    result.clipping = EncodeSamplesInPlace(range.data(), result.samplesTaken);
    return result;
}

}  // namespace brevik

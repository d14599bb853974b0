#include "core/eprom/slot_sound.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/io/file_system.h"
#include "core/io/input_file.h"
#include "core/io/path_text.h"

namespace brevik {

std::string ResolveSlotPath(const std::string& slotText, const std::string& programFolder) {
    return PathExists(slotText) ? slotText : programFolder + slotText;
}

Result<SlotSound> EncodeSlot(const SoundSlot&, const std::string& slotText,
                             const std::string& programFolder, std::span<std::uint8_t> range) {
    return EncodeSlotFile(ResolveSlotPath(slotText, programFolder), range);
}

Result<SlotSound> EncodeSlotFile(const std::string& path, std::span<std::uint8_t> range) {
    InputFile sound;
    std::string error;
    if (!sound.Open(path, &error)) {
        std::fill(range.begin(), range.end(), std::uint8_t{0});
        return Failure(error);
    }
    std::FILE* in = sound.Stream();
    // Three reads in all (the header, the range, one sample past it), each straight into its
    // place: a stream buffer would only copy the bytes once more on their way.
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::array<std::uint8_t, kWavHeaderBytes> header;
    header.fill(0xFF);
    std::size_t headerBytes = std::fread(header.data(), 1, header.size(), in);
    std::size_t bytes = 0;
    std::size_t beyond = 0;
    if (headerBytes == header.size()) {
        bytes = std::fread(range.data(), 1, range.size(), in);
        // One more whole sample past the slot's end tells a sound that is cut off.
        std::uint8_t next[2];
        if (bytes == range.size()) beyond = std::fread(next, 1, sizeof next, in);
    }
    if (std::ferror(in)) {
        error = "Could not read " + TextForMessage(path) + ": " + ErrorText(errno);
        std::fill(range.begin(), range.end(), std::uint8_t{0});
        return Failure(error);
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

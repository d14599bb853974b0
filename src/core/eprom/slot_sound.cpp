#include "core/eprom/slot_sound.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

std::string ResolveSlotPath(const std::string& slotText, const std::string& programFolder) {
    if (PathExists(slotText) || IsRootedPath(slotText)) return slotText;
    return programFolder + slotText;
}

Status OpenSlotFile(FileSource& file, const std::string& slotText,
                    const std::string& programFolder) {
    const std::string path = ResolveSlotPath(slotText, programFolder);
    Status opened = file.Open(path);
    if (opened || path == slotText || PathExists(path)) return opened;
    // Beside the program there was nothing either: the reason is the one for the text itself,
    // which is what the user wrote and looks for.
    Status asWritten = file.Open(slotText);
    if (asWritten) return asWritten;
    return Failure(asWritten.error() + ", nor beside the program as " + TextForMessage(path));
}

Result<SlotSound> EncodeSlot(const std::string& slotText, const std::string& programFolder,
                             std::span<std::uint8_t> range, const SlotEncodeOptions& options) {
    FileSource sound;
    if (Status opened = OpenSlotFile(sound, slotText, programFolder); !opened) {
        std::fill(range.begin(), range.end(), std::uint8_t{0});
        return opened;
    }
    sound.Unbuffered();
    return EncodeSlotSound(sound, range, options);
}

Result<SlotSound> EncodeSlotFile(const std::string& path, std::span<std::uint8_t> range,
                                 const SlotEncodeOptions& options) {
    FileSource sound;
    if (Status opened = sound.Open(path); !opened) {
        std::fill(range.begin(), range.end(), std::uint8_t{0});
        return opened;
    }
    // Three reads in all (the header, the range, one sample past it), each straight into its
    // place: a stream buffer would only copy the bytes once more on their way.
    sound.Unbuffered();
    return EncodeSlotSound(sound, range, options);
}

namespace {

// A straight line down to silence over the last samples before the cut, as a prepared sound
// fitted to its slot ends: sample k of n is scaled by (n - 1 - k) / n.
void FadeOut(std::span<std::uint8_t> samples) {
    const std::size_t count = samples.size() / 2;
    const std::size_t fade = std::min<std::size_t>(kCutFadeSamples, count);
    for (std::size_t k = 0; k < fade; ++k) {
        std::uint8_t* at = samples.data() + 2 * (count - fade + k);
        const auto pcm = static_cast<std::int16_t>(at[0] | (at[1] << 8));
        const double scale = static_cast<double>(fade - 1 - k) / static_cast<double>(fade);
        const auto faded = static_cast<std::int16_t>(std::lround(pcm * scale));
        const auto word = static_cast<std::uint16_t>(faded);
        at[0] = static_cast<std::uint8_t>(word & 0xFF);
        at[1] = static_cast<std::uint8_t>(word >> 8);
    }
}

std::string Seconds(std::uint64_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(samples) / kSlotSampleRate);
    return text;
}

}  // namespace

std::string SlotCutText(int slot, const SlotSound& sound) {
    const SoundSlot& s = SlotTable[static_cast<std::size_t>(slot)];
    const std::uint64_t holds = (s.EndWord - s.FirstWord);
    std::string text = std::string(s.Key) + ": cut at " + Seconds(sound.samplesTaken);
    if (sound.soundSamples) text += " of " + Seconds(*sound.soundSamples);
    return text + " (the slot holds " + Seconds(holds) + ")";
}

Result<SlotSound> EncodeSlotSound(ByteSource& sound, std::span<std::uint8_t> range,
                                  const SlotEncodeOptions& options) {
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
    if (sound.SizeKnown() && sound.Size() >= kWavHeaderBytes) {
        result.soundSamples = (sound.Size() - kWavHeaderBytes) / 2;
    }
    // Silence after the sound; this also drops a last odd byte.
    std::fill(range.begin() + static_cast<std::ptrdiff_t>(2 * result.samplesTaken), range.end(),
              std::uint8_t{0});
    if (result.longer && options.fadeCut) {
        FadeOut(range.first(2 * std::size_t{result.samplesTaken}));
        result.faded = true;
    }
    result.clipping = EncodeSamplesInPlace(range.data(), result.samplesTaken, options.encoding);
    return result;
}

}  // namespace brevik

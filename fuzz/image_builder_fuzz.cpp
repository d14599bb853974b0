// A slot sound is whatever the user's file holds after its first 44 bytes.
#include <cstdlib>
#include <vector>

#include "core/audio/sample_code.h"
#include "core/eprom/image_builder.h"
#include "core/io/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    MemorySource sound({data, size}, "slot.wav");
    SlotSources sounds{};
    sounds[0] = &sound;  // BD1, the first range
    bool failed = false;
    const std::vector<std::uint8_t> bytes =
        BuildImageBytes(sounds, [&](int, const std::string&) { failed = true; });
    if (failed || bytes.size() != ImageBytes) std::abort();
    std::size_t samples = size > 44 ? (size - 44) / 2 : 0;
    for (std::uint32_t k = 0; k < 4096; ++k) {
        std::uint16_t word =
            static_cast<std::uint16_t>(bytes[2 * (1024 + k)] | (bytes[2 * (1024 + k) + 1] << 8));
        std::uint16_t expected = 0;
        if (k < samples) {
            auto pcm = static_cast<std::int16_t>(data[44 + 2 * k] | (data[45 + 2 * k] << 8));
            expected = OffsetToCode(PcmToOffset(pcm));
        }
        if (word != expected) std::abort();
    }
    // Everything else is silence: the header range and every other slot.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if ((i < 2 * 1024 || i >= 2 * (1024 + 4096)) && bytes[i] != 0) std::abort();
    }
    return 0;
}

// A slot sound is whatever the user's file holds after its first 44 bytes.
#include <vector>

#include "core/audio/sample_code.h"
#include "core/eprom/image_builder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    SlotTexts texts;
    texts[0] = fuzz::WriteInput("slot.wav", data, size);  // BD1, the first range
    std::string image = fuzz::PathOf("image.bin");
    if (!BuildEpromImage(image, texts, "", nullptr)) std::abort();
    std::FILE* f = std::fopen(image.c_str(), "rb");
    std::vector<std::uint8_t> bytes(ImageBytes + 1);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != ImageBytes) std::abort();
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
    return 0;
}

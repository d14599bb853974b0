// Images from other tools, cut short or of any length, decode without failing.
#include "core/eprom/image_to_wav.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    std::string image = fuzz::WriteInput("image.bin", data, size);
    if (!ConvertImageToWav(image)) std::abort();
    std::uint64_t words = size / 2 > 22 ? size / 2 - 22 : 0;
    if (fuzz::SizeOf(fuzz::PathOf("image.wav")) != 44 + 2 * words) std::abort();
    return 0;
}

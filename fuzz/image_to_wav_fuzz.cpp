// Images from other tools, cut short or of any length, decode without failing. The image comes
// as bytes; the WAV file is written where fuzz_input.h keeps the harnesses' output.
#include "core/eprom/image_to_wav.h"
#include "core/io/byte_source.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    MemorySource image({data, size}, "image.bin");
    const std::string wav = fuzz::PathOf("image.wav");
    if (!ConvertImageToWavFile(image, wav)) std::abort();
    std::uint64_t words = size / 2 > 22 ? size / 2 - 22 : 0;
    if (fuzz::SizeOf(wav) != 44 + 2 * words) std::abort();
    return 0;
}

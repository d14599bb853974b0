// u-law dumps of unknown origin: every byte is a sample.
#include "core/audio/ulaw.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    std::string raw = fuzz::WriteInput("sound.obj", data, size);
    std::uint32_t rate = size ? 10000u + data[0] * 300u : 24000u;
    if (!ConvertUlawFile(raw, fuzz::PathOf("sound.wav"), rate)) std::abort();
    if (fuzz::SizeOf(fuzz::PathOf("sound.wav")) != 44 + 2 * size) std::abort();
    return 0;
}

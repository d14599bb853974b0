// u-law dumps of unknown origin: every byte is a sample. The dump comes as bytes; the WAV file
// is written where fuzz_input.h keeps the harnesses' output.
#include "core/audio/ulaw.h"
#include "core/io/byte_source.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    MemorySource raw({data, size}, "sound.obj");
    std::uint32_t rate = size ? 10000u + data[0] * 300u : 24000u;
    const std::string wav = fuzz::PathOf("sound.wav");
    if (!ConvertUlaw(raw, wav, rate)) std::abort();
    if (fuzz::SizeOf(wav) != 44 + 2 * size) std::abort();
    return 0;
}

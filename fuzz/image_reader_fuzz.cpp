// The image reader behind extract, info and export, over bytes: any words anywhere in an
// image. The input's first four bytes say where the rest goes in a silent 27C400 image.
// Extraction and the slot summary info prints must agree on every slot, and every sample
// extraction gives must encode to an encoder word: the word itself, or for a word the
// encoder never writes, one that info counts as approximated.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/audio/code_inverse.h"
#include "core/audio/sample_code.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/io/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    std::vector<std::uint8_t> image(ImageBytes, 0);
    std::size_t at = 0;
    if (size >= 4) {
        at = (std::size_t{data[0]} | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16) %
             ImageBytes;
        data += 4;
        size -= 4;
    }
    std::memcpy(image.data() + at, data, std::min(size, ImageBytes - at));

    // The reader behind the commands takes the image as it takes a file.
    MemorySource source(image, "image.bin");
    const Result<std::vector<std::uint8_t>> read = ReadEpromImage(source);
    if (!read || *read != image) std::abort();
    const ExtractedImage extracted = ExtractImage(image);
    const auto uses = SlotUses(image);
    if (extracted.foreignHeaderWords != ForeignHeaderWords(image)) std::abort();
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        const ExtractedSlot& sound = extracted.slots[static_cast<std::size_t>(i)];
        const SlotUse& use = uses[static_cast<std::size_t>(i)];
        if (sound.samples.size() != use.usedSamples) std::abort();
        std::uint32_t approximated = 0;
        for (std::size_t k = 0; k < sound.samples.size(); ++k) {
            const std::uint16_t word = ImageWord(image, slot.FirstWord + k);
            const std::uint16_t encoded = EncodeSample(sound.samples[k]);
            if (!IsEncoderCode(encoded)) std::abort();
            if (IsEncoderCode(word) ? encoded != word : (++approximated, false)) std::abort();
        }
        // Words past the last sound word are silence, which the encoder writes.
        if (approximated != use.approximated) std::abort();
    }
    return 0;
}

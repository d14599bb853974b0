#include "core/eprom/image_extract.h"

#include "core/audio/code_inverse.h"
#include "core/eprom/image_info.h"

namespace brevik {

ExtractedImage ExtractImage(std::span<const std::uint8_t> image) {
    ExtractedImage result;
    result.foreignHeaderWords = ForeignHeaderWords(image);
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        ExtractedSlot& out = result.slots[static_cast<std::size_t>(i)];
        std::uint32_t end = slot.FirstWord;
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            if (ImageWord(image, w) != 0) end = w + 1;
        }
        out.samples.reserve(end - slot.FirstWord);
        for (std::uint32_t w = slot.FirstWord; w < end; ++w) {
            const CodeSample sample = SampleForCode(ImageWord(image, w));
            out.samples.push_back(sample.pcm);
            out.approximated += !sample.exact;
        }
    }
    return result;
}

}  // namespace brevik

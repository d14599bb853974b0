/*
 * Turns a 524,288-byte image back into per-slot PCM. It first picks the encoding that reproduces
 * the image's words and counts the header words that are not silence. Then, for each slot, it
 * trims trailing zero words and decodes what remains. ImageBank picks the 524,288-byte bank that
 * such an extraction works on, from a 27C400 or a 27C160 image.
 */
#include "core/eprom/image_extract.h"

#include "core/audio/code_inverse.h"
#include "core/audio/sample_code.h"
#include "core/eprom/image_info.h"
#include "core/io/path_text.h"

namespace brevik {

ExtractedImage ExtractImage(std::span<const std::uint8_t> image) {
    ExtractedImage result;
    result.foreignHeaderWords = ForeignHeaderWords(image);
    result.encoding = EncodingOfImage(image);
    const bool nearest = result.encoding == SampleEncoding::Nearest;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        ExtractedSlot& out = result.slots[static_cast<std::size_t>(i)];
        // end ends one past the last nonzero word, so trailing silence is dropped. For example,
        // words 5, 0, 7, 0, 0 from FirstWord give end = FirstWord + 3. An all-zero slot leaves end
        // at FirstWord and yields no samples.
        std::uint32_t end = slot.FirstWord;
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            if (ImageWord(image, w) != 0) end = w + 1;
        }
        out.samples.reserve(end - slot.FirstWord);
        for (std::uint32_t w = slot.FirstWord; w < end; ++w) {
            const std::uint16_t word = ImageWord(image, w);
            if (nearest) {
                // Each level the nearest-level encoder writes encodes back to its own word.
                out.samples.push_back(DecodeSample(word));
                continue;
            }
            // For the original encoding, SampleForCode gives the PCM of the nearest word the
            // encoder writes. Each word that is not itself such a word adds one to approximated.
            const CodeSample sample = SampleForCode(word);
            out.samples.push_back(sample.pcm);
            out.approximated += !sample.exact;
        }
    }
    return result;
}

Result<std::span<const std::uint8_t>> ImageBank(std::span<const std::uint8_t> image, int bank,
                                                const std::string& name) {
    // A 27C400-sized image is accepted only with bank 0, since 27C160 banks are numbered from 1.
    if (image.size() == ImageBytes && bank == 0) return image;
    if (image.size() == ImageBytes) {
        return Failure(TextForMessage(name) + " is a 27C400 image: it has no banks to choose from");
    }
    if (image.size() != 4 * std::size_t{ImageBytes} || bank < 1 || bank > 4) {
        return Failure("a 27C160 image has banks 1 to 4");
    }
    // Banks are numbered from 1, so bank 2 of a 2,097,152-byte image starts at byte 524,288.
    return image.subspan(static_cast<std::size_t>(bank - 1) * ImageBytes, ImageBytes);
}

}  // namespace brevik

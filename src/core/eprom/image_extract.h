#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/audio/sample_encoding.h"
#include "core/eprom/slot_table.h"
#include "core/status.h"

namespace brevik {

// One slot of an image as a sound: the samples up to the slot's last word that is not
// silence (the builder fills the rest of a slot with silence anyway).
struct ExtractedSlot {
    std::vector<std::int16_t> samples;
    std::uint32_t approximated = 0;  // words the encoder never writes, each taken as the
                                     // encoder's word that plays nearest to it
};

struct ExtractedImage {
    std::array<ExtractedSlot, SlotCount> slots;  // screen order
    // The encoding that gives back the image's words: the original encoder's when it can
    // write them all, else the nearest-level encoder's when it can, else the original's with
    // the words it never writes approximated.
    SampleEncoding encoding = kDefaultEncoding;
    std::uint32_t foreignHeaderWords = 0;  // header words that are not silence
};

// Turns one 524,288-byte image back into its 24 sounds without loss: building an image from
// them with `encoding` gives back every word that encoder can write, and the header as Brevik
// writes it. An image built with either encoder comes back byte for byte.
ExtractedImage ExtractImage(std::span<const std::uint8_t> image);

// The 524,288 bytes of one bank of a whole image (name is what messages call it): bank 0 of a
// 27C400 image, or bank 1 to 4 of a 27C160 image. Fails for any other bank.
Result<std::span<const std::uint8_t>> ImageBank(std::span<const std::uint8_t> image, int bank,
                                                const std::string& name);

}  // namespace brevik

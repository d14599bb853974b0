#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
    std::uint32_t foreignHeaderWords = 0;        // header words that are not silence
};

// The name an image's project file and proposed folder take: the image's file name without
// its extension ("image" when nothing is left).
std::string ImageStem(const std::string& imagePath);

// Turns one 524,288-byte image back into its 24 sounds without loss: building an image from
// them gives back every word the encoder can write, and the header as Brevik writes it.
ExtractedImage ExtractImage(std::span<const std::uint8_t> image);

struct ExtractOptions {
    int bank = 0;        // of a 27C160 image: 1..4 for one bank, 0 for all four
    bool force = false;  // replace files already in the folder
};

// What was written for one image or bank.
struct ExtractedBank {
    int bank = 0;             // 1..4 for a bank of a 27C160 image, 0 for a 27C400 image
    std::string folder;       // absolute
    std::string projectPath;  // the project file naming the sounds
    std::array<std::string, SlotCount> soundPaths;  // empty for a silent slot
    std::array<std::uint32_t, SlotCount> approximated{};
    std::uint32_t foreignHeaderWords = 0;
};

// The files ExtractImageFile would write with these options (sounds, then the project file,
// per bank), with nothing written: for a question before replacing any of them.
Result<std::vector<std::string>> ExtractionTargets(const std::string& imagePath,
                                                   const std::string& folder,
                                                   const ExtractOptions& options);

// Writes the sounds of a 27C400 image, or of a 27C160 image's banks (into bank1 ... bank4
// below the folder), as 31250 Hz mono 16-bit WAV files named after the slot keys, with a
// project file named after the image. The folder gets all of these files or none: without
// `force` anything standing at one of their names is in the way (a link too, even one that
// leads nowhere), with it the entry is replaced, a link as a link; nothing outside the folder
// is written, and never the image itself.
Result<std::vector<ExtractedBank>> ExtractImageFile(const std::string& imagePath,
                                                    const std::string& folder,
                                                    const ExtractOptions& options);

}  // namespace brevik

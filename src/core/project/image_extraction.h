#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/eprom/image_extract.h"
#include "core/eprom/slot_table.h"
#include "core/status.h"

// Opening an EPROM image for editing: its sounds as slot WAV files and a project file naming
// them, written into a folder of the user's choice.
namespace brevik {

// The name an image's project file and proposed folder take: the image's file name without
// its extension ("image" when nothing is left).
std::string ImageStem(const std::string& imagePath);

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
    SampleEncoding encoding = kDefaultEncoding;  // the project's, which gives the image back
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

// The same two for an image already read whole from imagePath (as ReadEpromImage reads it): a
// command that asks the user between planning and writing reads the image once, and writes
// the sounds of the image it asked about.
Result<std::vector<std::string>> ExtractionTargets(const std::string& imagePath,
                                                   std::span<const std::uint8_t> image,
                                                   const std::string& folder,
                                                   const ExtractOptions& options);
Result<std::vector<ExtractedBank>> ExtractImageFile(const std::string& imagePath,
                                                    std::span<const std::uint8_t> image,
                                                    const std::string& folder,
                                                    const ExtractOptions& options);

}  // namespace brevik

#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/eprom/image_builder.h"
#include "core/eprom/kit_export.h"
#include "core/status.h"

// The chip's kit written into a folder for Hydrogen or an SFZ sampler: from an image, or from a
// project as the image built from it would hold the kit.
namespace brevik {

struct KitExportOptions {
    KitFormat format = KitFormat::Hydrogen;
    int bank = 0;        // of a 27C160 image: 1..4 for one bank, 0 for all four
    bool force = false;  // replace files already in the folder
};

// What was written for one image or bank.
struct ExportedKit {
    int bank = 0;                    // 1..4 for a bank of a 27C160 image, 0 otherwise
    std::string name;                // what the kit is called
    std::string folder;              // absolute
    std::string textPath;            // drumkit.xml or NAME.sfz
    std::vector<KitSlotFile> slots;  // the slots written, screen order (wav left empty)
    std::vector<int> emptySlots;     // the slots left out
};

// The kit of a 27C400 image, or of a 27C160 image's banks (into bank1 ... bank4 below the
// folder, or only `bank`). The kit is named after its folder (Hydrogen finds a kit by the name
// of its folder), a bank's kit "FOLDER bank N". The folder gets all of the files or none, as
// for an extraction: without `force` anything standing at one of their names is in the way,
// nothing outside the folder is written, and never the image itself.
Result<std::vector<ExportedKit>> ExportImageKit(const std::string& imagePath,
                                                const std::string& folder,
                                                const KitExportOptions& options);
// The same for an image already read whole from imagePath.
Result<std::vector<ExportedKit>> ExportImageKit(const std::string& imagePath,
                                                std::span<const std::uint8_t> image,
                                                const std::string& folder,
                                                const KitExportOptions& options);

// The kit of the image the slot texts build (as BuildImageFromFiles builds it with
// `buildOptions`), written as ExportImageKit writes one; a slot whose file cannot be opened is
// silent, so it is left out, and is reported through onSlotFailed. Never writes over the
// project (projectPath) or a slot's sound.
Result<ExportedKit> ExportProjectKit(const std::string& projectPath, const SlotTexts& slotTexts,
                                     const std::string& programFolder, const std::string& folder,
                                     const KitExportOptions& options,
                                     const SlotFailed& onSlotFailed,
                                     const ImageBuildOptions& buildOptions = {});

}  // namespace brevik

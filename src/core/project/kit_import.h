#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/balance.h"
#include "core/audio/sample_encoding.h"
#include "core/project/kit_mapping.h"
#include "core/status.h"

// A drum kit the user already has (a Hydrogen drumkit, an SFZ file, a folder of sounds) made
// into a burnable kit in one step: each slot's sound chosen (see kit_mapping.h), prepared for
// its slot as brevik-cli prepare prepares it, the kit balanced as brevik-cli balance balances
// it, and written into a folder as KEY.wav files with a project naming them.
namespace brevik {

// The kit at `path`: a Hydrogen drumkit (its folder, its drumkit.xml or a .h2drumkit), an SFZ
// file or a folder of sound files, each layer's length read where it can be.
Result<KitSource> ReadKitSource(const std::string& path);

struct KitImportOptions {
    std::string mapFile;                     // "SLOT = instrument or file" lines, or ""
    std::optional<SampleEncoding> encoding;  // written into the project when given
    bool force = false;                      // replace files already in the folder
};

struct ImportedSlot {
    KitChoice choice;
    std::string instrument;         // its name in the kit
    std::string file;               // the sound, as the kit names it
    std::string layer;              // "2 of 3, velocity 96-127"; "" for an instrument of one sound
    std::string basis;              // "note 36", "name", "map"
    std::uint64_t keptSamples = 0;  // at 31250 Hz, what the slot holds
    std::uint64_t fullSamples = 0;  // the whole sound at 31250 Hz
    BalancedSound sound;            // its figures (the samples are in the file)
    std::string outputPath;         // FOLDER/KEY.wav
};

struct ImportedKit {
    std::vector<ImportedSlot> slots;                           // in slot order
    std::vector<std::pair<std::string, std::string>> leftOut;  // instrument, why
    std::vector<int> emptySlots;
    std::vector<std::string> notes;  // what the reader passed over
    double targetLufs = 0;
    BalanceSummary summary;
    std::string projectPath;
};

// Reads the kit, maps it (the map file's lines first), prepares and balances the chosen
// sounds and writes FOLDER/KEY.wav for each slot it fills and FOLDER/<kit name>.ini naming
// them. The folder gets all of these or none, replaces what is there only with `force`, and
// never receives one of the kit's own files. A failure names the file concerned.
Result<ImportedKit> ImportKit(const std::string& source, const std::string& folder,
                              const KitImportOptions& options);

}  // namespace brevik

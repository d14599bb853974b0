#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/balance.h"
#include "core/eprom/slot_table.h"
#include "core/status.h"

// A kit made equally loud: every slot's sound balanced (see balance.h) and written into a
// folder of the user's choice as KEY.wav, with a project file naming them. The sounds the kit
// was made from are never changed.
namespace brevik {

struct KitBalanceOptions {
    std::optional<double> targetLufs;  // none: the highest loudness every sound can reach
    double limitDb = 0;                // the most the peak limiter may lower a sound's peaks
    bool force = false;                // replace files already in the folder
};

struct BalancedSlot {
    std::size_t slot = 0;    // index into SlotTable
    std::string sourcePath;  // the sound it was made from
    std::string outputPath;  // FOLDER/KEY.wav, absolute
    BalancedSound sound;     // its figures; the samples are in the file, not kept here
};

struct BalancedKit {
    double targetLufs = 0;
    BalanceSummary summary;           // what a meter reads after the balance
    std::string projectPath;          // FOLDER/<project name>.ini, absolute
    std::vector<BalancedSlot> slots;  // the slots with a sound, in slot order
};

// What a kit balance writes into `folder`: each slot with a sound as FOLDER/KEY.wav, then
// FOLDER/<projectName>.ini. For a question before replacing any of them.
std::vector<std::string> KitBalanceTargets(const SlotTexts& slotTexts, const std::string& folder,
                                           const std::string& projectName);

// Balances the slots' sounds (paths resolved as the image builder resolves them) as the machine
// plays them: each measured over the part its slot holds, though written whole. Writes
// them with a project file that keeps the other sections of `baseProjectText`, and, when it
// replaces a project file, the sections of that file it does not write itself. A sound that
// is not 31250 Hz mono 16-bit with a plain header is prepared first, as brevik-cli prepare
// would. A sound below kSilenceFloorLufs is copied as it is. Every sound is read and balanced
// before anything is written; the folder gets all of the files or none, replaces what is
// there only with `force`, and never receives one of the sounds or `otherInputs` (the project
// file). A failure names the slot and the file.
Result<BalancedKit> BalanceKit(const SlotTexts& slotTexts, const std::string& programFolder,
                               const std::string& folder, const std::string& projectName,
                               std::string_view baseProjectText,
                               const std::vector<std::string>& otherInputs,
                               const KitBalanceOptions& options);

// The same for a project file: its name gives the new project's, its other sections are kept.
Result<BalancedKit> BalanceProjectFile(const std::string& projectPath,
                                       const std::string& programFolder, const std::string& folder,
                                       const KitBalanceOptions& options);

// The samples a slot's sound file is balanced from: the file's own samples when it is in the
// prepared form, else the file prepared (where this build can prepare sounds).
Result<std::vector<std::int16_t>> BalanceInputSamples(const std::string& path);

}  // namespace brevik

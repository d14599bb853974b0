#pragma once

#include <string>
#include <string_view>

#include "core/project/kit_mapping.h"
#include "core/status.h"

// A kit's sound files: where a kit names them, and a folder of sounds as a kit of its own.
namespace brevik {

// The most sounds a folder kit may hold, and how deep its folders go.
inline constexpr std::size_t kMaxFolderKitSounds = 4096;
inline constexpr int kMaxFolderKitDepth = 8;

// Where a sample a kit file names is: `name` (either separator) below `folder`. A kit comes
// from outside, so a name that is rooted, that goes through "..", or whose file is a link
// leading out of the folder is refused, naming `kitFile` and the sample. A name whose file is
// not there gives a layer that is not present (the kit is still read).
Result<KitLayer> KitSampleLayer(const std::string& folder, std::string_view name,
                                const std::string& kitFile);

// True for a file name whose extension is one of the sound formats preparing reads.
bool IsSoundFileName(std::string_view name);

// A folder of sound files (and its folders, hidden ones passed over) as a kit: one instrument
// per file, named by its path below the folder without the extension ("Kicks/Kick 01").
// More than kMaxFolderKitSounds sounds are refused.
Result<KitSource> ReadFolderKit(const std::string& folder);

}  // namespace brevik

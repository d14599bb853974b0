#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/project/kit_mapping.h"
#include "core/status.h"

// SFZ instruments as drum kits: <control>, <global>, <master>, <group> and <region> headers,
// with sample=, key=, lokey=, hikey=, pitch_keycenter=, lovel=, hivel=, default_path=, the
// labels, #define and comments. Each key becomes an instrument whose regions are its velocity
// layers.
namespace brevik {

// An SFZ file larger than this, or larger than this once its #defines are put in, is no kit.
inline constexpr std::size_t kMaxSfzBytes = 4u << 20;
// The most regions a kit may have: a multi-microphone kit with round robins has a few
// thousand; a file with more is refused rather than read into memory.
inline constexpr std::size_t kMaxSfzRegions = 8192;

// What an SFZ text holds, without looking at any file: each layer's `file` is the sample as
// the text gives it (default_path before it, separators as written), `path` empty. A failure
// names `fileName` and, where there is one, the line.
Result<KitSource> ParseSfzText(std::string_view text, const std::string& fileName);

// An SFZ file as a kit: its samples below its folder (see KitSampleLayer).
Result<KitSource> ReadSfzKit(const std::string& path);

// A note as SFZ writes it: a number (0 to 127) or a name with its octave, middle C c4 = 60
// ("c#4", "Eb2", "c-1" = 0). Nothing for anything else.
std::optional<int> SfzNote(std::string_view text);

}  // namespace brevik

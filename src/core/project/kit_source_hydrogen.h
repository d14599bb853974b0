#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/project/kit_mapping.h"
#include "core/status.h"

// Hydrogen drumkits: drumkit.xml (its instruments, their MIDI notes and their layers, in the
// layout of Hydrogen 0.9 and of 1.x with instrument components) and the .h2drumkit archive
// that carries one.
namespace brevik {

// A drumkit.xml larger than this is no kit.
inline constexpr std::size_t kMaxDrumkitXmlBytes = 16u << 20;
// The most layers a drumkit may have in all.
inline constexpr std::size_t kMaxDrumkitLayers = 8192;

// What a drumkit.xml text holds, without looking at any file: each layer's `file` as the
// kit gives it, `path` empty. A text that is not XML, or no drumkit, fails naming `fileName`.
Result<KitSource> ParseDrumkitXml(std::string_view text, const std::string& fileName);

// A drumkit.xml file as a kit, its samples below its folder (see KitSampleLayer).
Result<KitSource> ReadHydrogenKit(const std::string& drumkitXml);

// The most an archive may unpack to, and the most entries it may have.
inline constexpr std::uint64_t kMaxDrumkitArchiveBytes = 1ull << 30;
inline constexpr std::size_t kMaxDrumkitArchiveEntries = 20000;

// A .h2drumkit (a gzip'd tar) unpacked into a private temporary folder, which goes with the
// kit's `keep`. An entry with a rooted name or "..", a link, a device or anything else that is
// not a file or a folder is refused, naming the archive and the entry, and so is an archive
// that unpacks to more than kMaxDrumkitArchiveBytes. The drumkit.xml is the archive's own or
// that of its one folder.
Result<KitSource> ReadHydrogenArchive(const std::string& archive);

}  // namespace brevik

/*
 * Turns the sample names kits give into checked layers, and reads a plain folder of sounds as a
 * kit. KitSampleLayer is the gate for every sample path: first it checks the name as text, then it
 * compares real paths so that links cannot lead out of the folder. ReadFolderKit walks the folder,
 * skipping hidden entries and going down a limited depth. It sorts the sound names it finds and
 * passes each one through KitSampleLayer, so folder kits get the same checks as kit files.
 */
#include "core/project/kit_source_folder.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// The real path of an existing entry, links resolved; empty when it cannot be had.
std::string RealPath(const std::string& path) {
    // realpath allocates its result when given nullptr, and the unique_ptr frees it.
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : std::string();
}

// The boundary must be a '/', so "/kits/ab/x" is not below "/kits/a". The folder is not below
// itself.
bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.ends_with('/') || path[folder.size()] == '/');
}

}  // namespace

Result<KitLayer> KitSampleLayer(const std::string& folder, std::string_view name,
                                const std::string& kitFile) {
    std::string relative(name);
    // Kits made on Windows write their samples with backslashes.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string shown = TextForMessage(kitFile) + ": sample " + TextForMessage(name);
    if (relative.empty()) return Failure(TextForMessage(kitFile) + ": a sample without a name");
    // A second character of ':' is taken as a drive path such as "C:drums".
    if (IsRootedPath(relative) || (relative.size() > 1 && relative[1] == ':')) {
        return Failure(shown + " is outside the kit's folder: refused");
    }
    // The segments between slashes are checked, the empty last one included. "a/../b" is refused
    // and "a..b" is kept.
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) {
            return Failure(shown + " goes through '..': refused");
        }
        start = end + 1;
    }
    KitLayer layer;
    layer.file = std::string(name);
    layer.path = JoinPath(folder, relative);
    // A missing sample is not an error: the layer is kept as not present, so the kit can still be
    // read.
    if (KindOf(layer.path) == FileKind::Missing) {
        layer.present = false;
        return layer;
    }
    // Comparing real paths catches links that the text checks above cannot see.
    const std::string real = RealPath(layer.path);
    const std::string root = RealPath(folder);
    if (real.empty() || root.empty() || !Below(real, root)) {
        return Failure(shown + " leads outside the kit's folder: refused");
    }
    // Only a regular file counts as present. A folder or other entry under that name is kept as
    // not present.
    layer.present = KindOf(layer.path) == FileKind::Regular;
    return layer;
}

bool IsSoundFileName(std::string_view name) {
    static constexpr std::array<std::string_view, 14> kExtensions = {
        ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg",
        ".oga", ".opus", ".mp3", ".w64",  ".caf",  ".au",   ".snd"};
    // The extension is lowercased before the lookup, so ".WAV" matches.
    const std::string extension = ToLowerAscii(FileNameExtension(name));
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

Result<KitSource> ReadFolderKit(const std::string& folder) {
    namespace fs = std::filesystem;
    KitSource kit;
    const std::string root = AbsoluteFolder(folder);
    if (KindOf(root) != FileKind::Folder) return Failure("no folder " + TextForMessage(folder));
    // A trailing slash is dropped so that the kit is named after the folder's last component.
    kit.name = FileNamePart(root.ends_with('/') ? root.substr(0, root.size() - 1) : root);
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(root), error);
    std::vector<std::string> names;
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string base = it->path().filename().string();
        // Hidden files are skipped, and hidden folders are not entered.
        if (base.starts_with('.')) {
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (it.depth() >= kMaxFolderKitDepth) it.disable_recursion_pending();
        if (it->is_directory(error) || !IsSoundFileName(base)) continue;
        // The limit is checked before adding, so exactly kMaxFolderKitSounds files are accepted.
        if (names.size() == kMaxFolderKitSounds) {
            return Failure(TextForMessage(folder) + " holds more than " +
                           std::to_string(kMaxFolderKitSounds) +
                           " sound files: choose the folder of one kit");
        }
        names.push_back(fs::relative(it->path(), fs::path(root), error).generic_string());
    }
    if (error)
        return Failure("cannot read the folder " + TextForMessage(folder) + ": " + error.message());
    // Sorting makes the kit's order independent of the listing order. MapKit settles ties by that
    // order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        Result<KitLayer> layer = KitSampleLayer(root, name, folder);
        if (!layer) return layer.status();
        KitInstrument instrument;
        instrument.name = ReplaceExtension(name, "");
        instrument.layers.push_back(std::move(*layer));
        kit.instruments.push_back(std::move(instrument));
    }
    if (kit.instruments.empty()) {
        return Failure(TextForMessage(folder) + " holds no sound files");
    }
    return kit;
}

}  // namespace brevik

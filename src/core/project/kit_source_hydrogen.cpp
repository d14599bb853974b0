/*
 * Reads a Hydrogen drumkit into a KitSource, either from a drumkit.xml on disk or from a
 * .h2drumkit archive. ParseDrumkitXml turns the XML text into instruments and velocity layers
 * without touching any file. ReadHydrogenKit reads the file, parses it, then resolves each layer's
 * sample through KitSampleLayer relative to the XML's folder. ReadHydrogenArchive unpacks the
 * archive with libarchive (loaded through dlopen on first use) into a private temporary folder,
 * finds the drumkit.xml, reads it through ReadHydrogenKit, and hands the folder to the kit's
 * `keep` so it lives as long as the kit. Unpacking refuses rooted or ".." names, links and
 * non-file entries, and caps the entry count and the unpacked bytes.
 */
#include "core/project/kit_source_hydrogen.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/io/temp_entries.h"
#include "core/project/kit_source_folder.h"

namespace brevik {

namespace {

// A 0 to 1 velocity bound of Hydrogen's as a MIDI velocity.
int Velocity(const pugi::xml_node& layer, const char* name, double otherwise) {
    // A missing child gives `otherwise`, and so does text pugixml cannot read as a number; values
    // outside 0 to 1 are clamped, so 1.2 gives 127, and 0.5 gives lround(63.5) = 64.
    const pugi::xml_node bound = layer.child(name);
    const double value = bound ? bound.text().as_double(otherwise) : otherwise;
    if (!std::isfinite(value)) return static_cast<int>(std::lround(otherwise * 127));
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 127));
}

// An absent child yields an empty node whose text reads as "", so a missing element gives an empty
// string rather than a failure.
std::string Text(const pugi::xml_node& node, const char* child) {
    return node.child(child).text().as_string();
}

// libarchive, loaded the first time an archive is opened: a desktop program that never opens
// one never pays for it and its own libraries.
struct ArchiveLibrary {
    // Each pointer takes its type from the libarchive header through decltype, so every call is
    // checked against the library's declared signature while the program itself does not link to
    // it.
    decltype(&::archive_read_new) readNew = nullptr;
    decltype(&::archive_read_support_filter_all) supportFilterAll = nullptr;
    decltype(&::archive_read_support_format_tar) supportFormatTar = nullptr;
    decltype(&::archive_read_open_filename) openFilename = nullptr;
    decltype(&::archive_read_next_header) nextHeader = nullptr;
    decltype(&::archive_read_data) readData = nullptr;
    decltype(&::archive_read_free) readFree = nullptr;
    decltype(&::archive_error_string) errorString = nullptr;
    decltype(&::archive_entry_pathname) entryPathname = nullptr;
    decltype(&::archive_entry_filetype) entryFiletype = nullptr;
    decltype(&::archive_entry_hardlink) entryHardlink = nullptr;
};

// dlsym gives a void* that is cast to the exact function type; a missing symbol leaves `fn` null
// and returns false.
template <typename Fn>
bool Resolve(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(library, name));
    return fn != nullptr;
}

Result<const ArchiveLibrary*> LoadArchiveLibrary() {
    // The function-local static runs the loader once per process, and the outcome, success or
    // failure, is kept: a failed load is not retried on later calls. The handle is never closed,
    // so the resolved pointers stay valid for the life of the process; RTLD_LOCAL keeps
    // libarchive's symbols out of the global namespace.
    static const std::optional<ArchiveLibrary> loaded = []() -> std::optional<ArchiveLibrary> {
        void* lib = ::dlopen("libarchive.so.13", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return std::nullopt;
        ArchiveLibrary a;
        const bool ok = Resolve(lib, "archive_read_new", a.readNew) &&
                        Resolve(lib, "archive_read_support_filter_all", a.supportFilterAll) &&
                        Resolve(lib, "archive_read_support_format_tar", a.supportFormatTar) &&
                        Resolve(lib, "archive_read_open_filename", a.openFilename) &&
                        Resolve(lib, "archive_read_next_header", a.nextHeader) &&
                        Resolve(lib, "archive_read_data", a.readData) &&
                        Resolve(lib, "archive_read_free", a.readFree) &&
                        Resolve(lib, "archive_error_string", a.errorString) &&
                        Resolve(lib, "archive_entry_pathname", a.entryPathname) &&
                        Resolve(lib, "archive_entry_filetype", a.entryFiletype) &&
                        Resolve(lib, "archive_entry_hardlink", a.entryHardlink);
        // One missing symbol fails the whole load, exactly as if the library were absent, so
        // callers never see a half-filled table.
        if (!ok) return std::nullopt;
        return a;
    }();
    if (!loaded) {
        return Failure(
            "Opening a .h2drumkit needs the library libarchive (Debian package libarchive13), "
            "which is not installed");
    }
    // Points into the static optional, so the table outlives every caller.
    return &*loaded;
}

// A private folder in the system's temporary folder, removed with what it holds. Named as the
// writers name their temporary folders, and the temporary folder held in use while it is
// there: a run that is killed leaves it behind, and the next kit run removes it.
struct PrivateFolder {
    FolderInUse inUse;
    std::string path;
    // Runs when the last shared_ptr owner goes, so an archive's unpacked files live exactly as
    // long as the kit holding `keep`; an empty path means mkdir never succeeded and nothing is
    // removed.
    ~PrivateFolder() {
        if (!path.empty()) RemoveTree(path);
    }
};

// An unset or empty TMPDIR falls back to /tmp. Stale entries are cleared and the parent marked in
// use before any folder is made. Up to 16 names are tried.
Result<std::shared_ptr<PrivateFolder>> MakePrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = tmp && *tmp ? tmp : "/tmp";
    RemoveStaleTempEntries(parent);
    auto folder = std::make_shared<PrivateFolder>();
    folder->inUse = FolderInUse(parent);
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const std::string path = JoinPath(parent, TempFolderName("h2drumkit", attempt));
        // Mode 0700: no other user sees the kit while it is read.
        if (::mkdir(path.c_str(), 0700) == 0) {
            folder->path = path;
            return folder;
        }
        // EEXIST only means the name is taken, so the next attempt is tried; any other error stops
        // at once. After 16 taken names the message carries EEXIST's text.
        if (errno != EEXIST) break;
    }
    return Failure("cannot make a temporary folder in " + TextForMessage(parent) + ": " +
                   ErrorText(errno));
}

// An entry's name as parts, "." dropped; empty when it is rooted or goes through "..".
std::optional<std::vector<std::string>> SafeParts(std::string_view name) {
    // For example "a/./b//c.wav" gives {"a", "b", "c.wav"}, "./" gives an empty list, and "/x" or
    // "a/../b" gives no value at all.
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` lets a name ending in '/' yield a final empty part, which is then dropped; a name
    // without a trailing '/' ends with `start` one past the size.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// Entries are handled in archive order: each is counted, its name and type checked, its parent
// folders made, then it becomes a folder or a newly written file. The first failure ends the
// unpacking and leaves whatever was already written in `into`.
Status Unpack(const std::string& archive, const std::string& into) {
    Result<const ArchiveLibrary*> lib = LoadArchiveLibrary();
    if (!lib) return lib.status();
    const ArchiveLibrary& a = **lib;
    // readFree is the deleter, so the reader is freed on every return path below.
    std::unique_ptr<struct archive, decltype(a.readFree)> reader(a.readNew(), a.readFree);
    if (!reader) return Failure("cannot read " + TextForMessage(archive) + ": out of memory");
    // Any compression libarchive knows is accepted, but only the tar format, so other archive
    // kinds fail when opened or at their first header.
    a.supportFilterAll(reader.get());
    a.supportFormatTar(reader.get());
    const std::string shown = TextForMessage(archive);
    // errorString may return null, so a fixed text stands in for it.
    auto why = [&] {
        const char* text = a.errorString(reader.get());
        return std::string(text ? text : "not a gzip'd tar archive");
    };
    if (a.openFilename(reader.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK) {
        return Failure("cannot read " + shown + ": " + why());
    }
    std::uint64_t total = 0;
    std::size_t entries = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int next = a.nextHeader(reader.get(), &entry);
        if (next == ARCHIVE_EOF) break;
        // ARCHIVE_WARN is tolerated and the entry is used; any other non-OK code stops the whole
        // archive.
        if (next != ARCHIVE_OK && next != ARCHIVE_WARN) {
            return Failure("cannot read " + shown + ": " + why());
        }
        // Counted before anything else, so folders and skipped entries count too: the 20001st
        // entry of any kind is refused.
        if (++entries > kMaxDrumkitArchiveEntries) {
            return Failure(shown + " has more than " + std::to_string(kMaxDrumkitArchiveEntries) +
                           " entries: refused");
        }
        const char* rawName = a.entryPathname(entry);
        // A null pathname becomes "", which SafeParts refuses.
        const std::string name = rawName ? rawName : "";
        const std::string entryText = shown + ": entry " + TextForMessage(name);
        const std::optional<std::vector<std::string>> parts = SafeParts(name);
        if (!parts) {
            return Failure(
                entryText +
                (name.starts_with('/') ? " has an absolute path" : " goes through '..'") +
                ": refused");
        }
        const unsigned type = a.entryFiletype(entry);
        // A non-null hardlink target marks a hard link; symbolic links, devices and FIFOs fail the
        // type test.
        if (a.entryHardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            return Failure(entryText + " is a link or a device, not a file: refused");
        }
        // A name such as "./" resolves to no part at all and creates nothing.
        if (parts->empty()) continue;
        std::string path = into;
        // Every folder above the entry is made here, accepting EEXIST, so a file may come before
        // its folders' own entries and several entries may share a folder.
        for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
            path = JoinPath(path, (*parts)[i]);
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
                return Failure("cannot unpack " + entryText + ": " + ErrorText(errno));
            }
        }
        path = JoinPath(path, parts->back());
        // A folder entry for a folder that already exists is not an error.
        if (type == AE_IFDIR) {
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
                return Failure("cannot unpack " + entryText + ": " + ErrorText(errno));
            }
            continue;
        }
        // O_NOFOLLOW and O_EXCL: no entry ever writes through another's path.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL turns a second entry with the same path into EEXIST, reported as a duplicate.
        if (fd < 0) {
            return Failure(
                "cannot unpack " + entryText + ": " +
                (errno == EEXIST ? std::string("it is in the archive twice") : ErrorText(errno)));
        }
        // A default Status is success; it turns into a failure only when reading, the size cap or
        // a write goes wrong.
        Status written;
        for (;;) {
            const la_ssize_t n = a.readData(reader.get(), buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) {
                written = Failure("cannot read " + entryText + ": " + why());
                break;
            }
            // `total` spans all entries, so the 1 GiB cap (1024 MiB in the message) holds for the
            // archive as a whole; it is checked after each chunk of up to 64 KiB.
            total += static_cast<std::uint64_t>(n);
            if (total > kMaxDrumkitArchiveBytes) {
                written = Failure(shown + " unpacks to more than " +
                                  std::to_string(kMaxDrumkitArchiveBytes >> 20) + " MiB: refused");
                break;
            }
            // Writes may be short, so this loops until all `n` bytes are out; EINTR retries at the
            // same offset.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w =
                    ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    written = Failure("cannot unpack " + entryText + ": " + ErrorText(errno));
                    break;
                }
                done += w;
            }
            // A write failure ends the read loop too, not only the write loop.
            if (!written) break;
        }
        ::close(fd);
        // The descriptor is closed before this check, so a failing entry leaves no open file.
        if (!written) return written;
    }
    return Status();
}

}  // namespace

// The size is checked before parsing, so an oversize text is refused without building a tree; the
// limit is 16 MiB.
Result<KitSource> ParseDrumkitXml(std::string_view text, const std::string& fileName) {
    if (text.size() > kMaxDrumkitXmlBytes) {
        return Failure(TextForMessage(fileName) + " is larger than " +
                       std::to_string(kMaxDrumkitXmlBytes >> 20) + " MiB: no drumkit");
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        return Failure(TextForMessage(fileName) + " is not XML: " + parsed.description() +
                       " at byte " + std::to_string(parsed.offset));
    }
    // Only a <drumkit_info> at the top of the document counts.
    const pugi::xml_node root = document.child("drumkit_info");
    if (!root) {
        return Failure(TextForMessage(fileName) + " is no Hydrogen drumkit (no <drumkit_info>)");
    }
    KitSource kit;
    kit.name = Text(root, "name");
    std::size_t layers = 0;
    // A missing <instrumentList> yields no children and ends in the "no instrument" failure below.
    for (const pugi::xml_node node : root.child("instrumentList").children("instrument")) {
        KitInstrument instrument;
        instrument.name = Text(node, "name");
        if (const pugi::xml_node note = node.child("midiOutNote")) {
            // Text that is no integer reads as -1 and, like any value outside 0 to 127, leaves the
            // instrument's note unset.
            const int n = note.text().as_int(-1);
            if (n >= 0 && n <= 127) instrument.note = n;
        }
        // Hydrogen 0.9 keeps the layers in the instrument, 1.x in its components.
        std::vector<pugi::xml_node> found;
        // Both layouts are gathered; an instrument holding both contributes its direct layers
        // first, then those of each component in order.
        for (const pugi::xml_node layer : node.children("layer")) found.push_back(layer);
        for (const pugi::xml_node component : node.children("instrumentComponent")) {
            for (const pugi::xml_node layer : component.children("layer")) found.push_back(layer);
        }
        for (const pugi::xml_node& node_layer : found) {
            // `layers` counts across the whole kit, and before empty filenames are skipped, so
            // file-less layers also count toward kMaxDrumkitLayers.
            if (++layers > kMaxDrumkitLayers) {
                return Failure(TextForMessage(fileName) + " has more than " +
                               std::to_string(kMaxDrumkitLayers) + " layers: refused");
            }
            KitLayer layer;
            layer.file = Text(node_layer, "filename");
            // A missing <min> gives 0 and a missing <max> gives 127.
            layer.lowVelocity = Velocity(node_layer, "min", 0.0);
            layer.highVelocity = Velocity(node_layer, "max", 1.0);
            // A layer without a filename is dropped without a note.
            if (layer.file.empty()) continue;
            instrument.layers.push_back(std::move(layer));
        }
        // An instrument without any sample is only noted; the kit fails only when no instrument at
        // all is left.
        if (instrument.layers.empty()) {
            kit.notes.push_back(TextForMessage(fileName) + ": instrument " +
                                TextForMessage(instrument.name) + " has no sample");
            continue;
        }
        kit.instruments.push_back(std::move(instrument));
    }
    if (kit.instruments.empty()) {
        return Failure(TextForMessage(fileName) + " has no instrument with a sample: no kit");
    }
    return kit;
}

Result<KitSource> ReadHydrogenKit(const std::string& drumkitXml) {
    FileSource file;
    if (Status opened = file.Open(drumkitXml); !opened) return opened;
    std::vector<std::uint8_t> bytes;
    // One byte more than the limit is read, so a file over the limit arrives larger than it and
    // ParseDrumkitXml refuses it.
    if (Status read = ReadUpTo(file, bytes, kMaxDrumkitXmlBytes + 1); !read) return read;
    Result<KitSource> kit = ParseDrumkitXml(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), drumkitXml);
    if (!kit) return kit;
    // A bare file name has no folder part, so samples are looked for in ".".
    const std::string folder = FolderPart(drumkitXml).empty() ? "." : FolderPart(drumkitXml);
    for (KitInstrument& instrument : kit->instruments) {
        for (KitLayer& layer : instrument.layers) {
            // The first sample that cannot be resolved fails the whole kit. The found layer
            // replaces the parsed one, and the XML's velocities are copied onto it first.
            Result<KitLayer> found = KitSampleLayer(folder, layer.file, drumkitXml);
            if (!found) return found.status();
            found->lowVelocity = layer.lowVelocity;
            found->highVelocity = layer.highVelocity;
            layer = std::move(*found);
        }
    }
    // The project is named after the kit's folder: a kit's own name may hold anything.
    const std::string absolute = AbsoluteFolder(folder);
    // For a drumkit.xml in kits/Rock, the kit is named Rock.
    kit->name = FileNamePart(absolute);
    return kit;
}

Result<KitSource> ReadHydrogenArchive(const std::string& archive) {
    // Checked first, so a missing path or a folder fails before a temporary folder is made.
    if (KindOf(archive) != FileKind::Regular) {
        return Failure("no file " + TextForMessage(archive));
    }
    Result<std::shared_ptr<PrivateFolder>> folder = MakePrivateFolder();
    if (!folder) return folder.status();
    // On this or any later failure the shared_ptr goes out of scope and the partly unpacked folder
    // is removed with it.
    if (Status unpacked = Unpack(archive, (*folder)->path); !unpacked) return unpacked;
    // The drumkit.xml at the top, or in the one folder a kit is packed in.
    std::string xml = JoinPath((*folder)->path, "drumkit.xml");
    if (KindOf(xml) != FileKind::Regular) {
        namespace fs = std::filesystem;
        std::error_code error;
        std::vector<std::string> found;
        // Only the top level is searched, one folder deep; a drumkit.xml nested further is not
        // found. An iteration error just ends the loop with what was found.
        for (const fs::directory_entry& entry : fs::directory_iterator((*folder)->path, error)) {
            const std::string inner = (entry.path() / "drumkit.xml").string();
            if (entry.is_directory(error) && KindOf(inner) == FileKind::Regular)
                found.push_back(inner);
        }
        // Zero matches and several matches both fail: an archive of two kits is not guessed at.
        if (found.size() != 1) {
            return Failure(TextForMessage(archive) +
                           (found.empty() ? " holds no drumkit.xml: no Hydrogen drumkit"
                                          : " holds more than one drumkit"));
        }
        xml = found.front();
    }
    Result<KitSource> kit = ReadHydrogenKit(xml);
    if (!kit) {
        // Named by the archive, not by the temporary folder the user never saw.
        std::string error = kit.error();
        const std::string inner = TextForMessage(FolderPart(xml));
        // Only the first mention of the temporary folder in the message is replaced by the
        // archive's name.
        if (const std::size_t at = error.find(inner); at != std::string::npos) {
            error.replace(at, inner.size(), TextForMessage(archive));
        }
        return Failure(error);
    }
    // Replaces the name ReadHydrogenKit took from the temporary folder: Rock.h2drumkit gives Rock.
    kit->name = FileNamePart(ReplaceExtension(archive, ""));
    // Moving the folder into `keep` keeps the unpacked samples on disk for as long as the kit
    // exists.
    kit->keep = std::move(*folder);
    return kit;
}

}  // namespace brevik

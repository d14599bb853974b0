#include "core/io/folder_write.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// Linux's limits for one name and a whole path: a name over them would fail only once some
// files are already written.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kPathMax = 4096;

Status CheckNameLength(const std::string& path) {
#ifndef _WIN32
    if (FileNamePart(path).size() > kNameMax || path.size() >= kPathMax) {
        return Failure("Could not write " + TextForMessage(path) + ": " + ErrorText(ENAMETOOLONG));
    }
#else
    (void)path;
#endif
    return {};
}

Status CheckWritable(const std::string& folder) {
    if (Status writable = CanWriteInto(folder); !writable) {
        return Failure("Could not write into the folder " + TextForMessage(folder) + ": " +
                       writable.error());
    }
    return {};
}

// The root and those of its parents that are missing, outermost first; a failure when the
// nearest one that exists is no folder or cannot be written into.
Result<std::vector<std::string>> MissingRootFolders(const std::string& root) {
    std::vector<std::string> missing;
    std::string at = root;
    for (;;) {
        const FileKind kind = KindOf(at);
        if (kind == FileKind::Folder) {
            if (!missing.empty()) {
                if (Status writable = CheckWritable(at); !writable) return writable;
            }
            break;
        }
        if (kind != FileKind::Missing) {
            return Failure("Could not create the folder " + TextForMessage(root) + ": " +
                           TextForMessage(at) + " is not a folder");
        }
        missing.push_back(at);
        std::string parent = FolderPart(at);
        if (parent.empty()) parent = ".";
        if (parent == at) break;
        at = parent;
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

// The folders below the root that the files go into, each once, in the order first needed.
std::vector<std::string> Subfolders(const std::string& root, const std::vector<FolderFile>& files) {
    std::vector<std::string> folders;
    for (const FolderFile& file : files) {
        const std::string folder = FolderPart(file.path);
        if (folder != root && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    return folders;
}

// Everything checked before anything is written; the folders to create, outermost first.
Result<std::vector<std::string>> CheckAll(const std::string& root,
                                          const std::vector<FolderFile>& files,
                                          const FolderWriteOptions& options) {
    Result<std::vector<std::string>> toCreate = MissingRootFolders(root);
    if (!toCreate) return toCreate;
    const bool rootExists = toCreate->empty();
    bool writesIntoRoot = false;
    for (const std::string& folder : Subfolders(root, files)) {
        switch (EntryAt(folder)) {
            case EntryKind::None:
                toCreate->push_back(folder);
                writesIntoRoot = true;
                break;
            case EntryKind::Link:
                return Failure("Could not write into " + TextForMessage(folder) +
                               ": it is a link, and nothing outside " + TextForMessage(root) +
                               " is written");
            case EntryKind::File:
                return Failure("Could not create the folder " + TextForMessage(folder) +
                               ": a file stands there");
            case EntryKind::Folder:
                if (Status writable = CheckWritable(folder); !writable) return writable;
                break;
        }
    }
    for (const FolderFile& file : files) {
        if (Status length = CheckNameLength(file.path); !length) return length;
        if (FolderPart(file.path) == root) writesIntoRoot = true;
        if (Status own = TargetIsNoInput(file.path, options.inputs); !own) return own;
        const EntryKind entry = EntryAt(file.path);
        if (entry == EntryKind::Folder) {
            return Failure("Could not write " + TextForMessage(file.path) + ": it is a folder");
        }
        if (entry != EntryKind::None && !options.replace) return Failure(InTheWayText(file.path));
    }
    if (rootExists && writesIntoRoot) {
        if (Status writable = CheckWritable(root); !writable) return writable;
    }
    return toCreate;
}

}  // namespace

std::string InTheWayText(const std::string& path) {
    return TextForMessage(path) + " exists already; " + kInTheWay;
}

Status WriteFilesIntoFolder(const std::string& root, const std::vector<FolderFile>& files,
                            const FolderWriteOptions& options) {
    Result<std::vector<std::string>> toCreate = CheckAll(root, files, options);
    if (!toCreate) return toCreate.status();

    std::vector<std::string> created;
    auto removeCreated = [&] {
        for (auto it = created.rbegin(); it != created.rend(); ++it) RemoveEmptyFolder(*it);
    };
    for (const std::string& folder : *toCreate) {
        if (Status made = CreateFolder(folder); !made) {
            removeCreated();
            return Failure("Could not create the folder " + TextForMessage(folder) + ": " +
                           made.error());
        }
        created.push_back(folder);
    }

    // Every file is written and on disk before the first takes its place, so a full disk or a
    // failing device shows while nothing in the folder has changed yet.
    const Placement placement{
        .entryItself = true, .noReplace = !options.replace, .keepReplaced = options.replace};
    std::vector<std::unique_ptr<AtomicFile>> staged;
    for (const FolderFile& file : files) {
        auto out = std::make_unique<AtomicFile>(file.path, options.inputs, placement);
        Status written = out->Open();
        if (written && !file.bytes.empty() &&
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), out->Stream()) !=
                file.bytes.size()) {
            written =
                Failure("Could not write " + TextForMessage(file.path) + ": " + ErrorText(errno));
        }
        if (written) written = out->Finish();
        if (!written) {
            staged.clear();
            removeCreated();
            return written;
        }
        staged.push_back(std::move(out));
    }

    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (Status published = staged[i]->Publish(); !published) {
            for (std::size_t j = i + 1; j-- > 0;) staged[j]->Undo();
            staged.clear();
            removeCreated();
            return published;
        }
    }
    for (const auto& file : staged) file->DropReplaced();
    return {};
}

}  // namespace brevik

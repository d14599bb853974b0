#include "core/io/folder_write.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/io/temp_entries.h"

namespace brevik {

namespace {

// Linux's limits for one name and a whole path: a name over them would fail only once some
// files are already written.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kPathMax = 4096;

FolderWriteProbe& Probe() {
    static FolderWriteProbe probe;
    return probe;
}

Status Reached(FolderWriteStep step, std::size_t count) {
    return Probe() ? Probe()(step, count) : Status{};
}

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

// The folders a set needs that are not there yet.
struct Plan {
    std::vector<std::string> missingRoot;    // the root and its missing parents, outermost first
    std::vector<std::string> newSubfolders;  // folders just below the root
};

// Everything checked before anything is written.
Result<Plan> CheckAll(const std::string& root, const std::vector<FolderFile>& files,
                      const FolderWriteOptions& options) {
    Result<std::vector<std::string>> missing = MissingRootFolders(root);
    if (!missing) return missing.status();
    Plan plan;
    plan.missingRoot = std::move(*missing);
    const bool rootExists = plan.missingRoot.empty();
    bool writesIntoRoot = false;
    for (const std::string& folder : Subfolders(root, files)) {
        switch (EntryAt(folder)) {
            case EntryKind::None:
                plan.newSubfolders.push_back(folder);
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
        if (entry != EntryKind::None && !options.replace)
            return Failure(InTheWayText(file.path), FailureKind::InTheWay);
    }
    if (rootExists && writesIntoRoot) {
        if (Status writable = CheckWritable(root); !writable) return writable;
    }
    return plan;
}

std::string AppearedText(const std::string& path) {
    return TextForMessage(path) + " appeared while Brevik was writing it; " + kInTheWay;
}

// A new folder, built whole under a temporary name beside the place it takes, which it takes
// in one step: a run that ends on the way leaves either no folder there or the whole one.
struct NewFolder {
    std::string path;  // where it goes
    std::string temp;  // where it is built
    FileIdentity identity;
    // What was made inside, by the path each has once the folder is in place, in the order
    // made: folders before the files in them.
    std::vector<std::pair<std::string, FileIdentity>> made;
    EntryHold hold;
    bool inPlace = false;

    NewFolder() = default;
    NewFolder(const NewFolder&) = delete;
    NewFolder& operator=(const NewFolder&) = delete;
    ~NewFolder() {
        hold.Release();
        if (!inPlace && !temp.empty()) RemoveTree(temp);
    }

    // Where a path below the folder is while it is built.
    std::string Building(const std::string& at) const { return temp + at.substr(path.size()); }

    Status Start() {
        std::string parent = FolderPart(path);
        if (parent.empty()) parent = ".";
        for (unsigned attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
            const std::string name = JoinPath(parent, TempFolderName(FileNamePart(path), attempt));
            if (EntryAt(name) != EntryKind::None) continue;
            if (Status created = CreateFolder(name); !created) {
                return Failure("Could not create the folder " + TextForMessage(path) + ": " +
                               created.error());
            }
            temp = name;
        }
        const std::optional<FileIdentity> own = EntryIdentity(temp);
        if (temp.empty() || !own) {
            return Failure("Could not create the folder " + TextForMessage(path));
        }
        identity = *own;
        hold.Hold(temp);
        return {};
    }

    Status AddFolder(const std::string& folder) {
        const std::string at = Building(folder);
        if (Status created = CreateFolder(at); !created) {
            return Failure("Could not create the folder " + TextForMessage(folder) + ": " +
                           created.error());
        }
        const std::optional<FileIdentity> own = EntryIdentity(at);
        if (own) made.emplace_back(folder, *own);
        return {};
    }

    Status AddFile(const FolderFile& file) {
        Result<FileIdentity> written = WriteNewFile(Building(file.path), file.bytes);
        if (!written) {
            return Failure("Could not write " + TextForMessage(file.path) + ": " + written.error());
        }
        made.emplace_back(file.path, *written);
        return {};
    }

    // Every name inside on disk before the folder takes its place.
    Status Sync() const {
        if (Status synced = SyncFolder(temp); !synced) {
            return Failure("Could not write into the folder " + TextForMessage(path) + ": " +
                           synced.error());
        }
        for (const auto& [at, own] : made) {
            if (EntryAt(Building(at)) != EntryKind::Folder) continue;
            if (Status synced = SyncFolder(Building(at)); !synced) {
                return Failure("Could not write into the folder " + TextForMessage(at) + ": " +
                               synced.error());
            }
        }
        return {};
    }

    // `appeared` tells a failure because something stands at the path by now.
    Status Commit(bool& appeared) {
        hold.Release();
        Status moved = MoveNoReplace(temp, path, appeared);
        if (!moved) {
            return appeared ? Failure(AppearedText(path), FailureKind::InTheWay)
                            : Failure("Could not create the folder " + TextForMessage(path) + ": " +
                                      moved.error());
        }
        inPlace = true;
        // A folder whose name may not survive a power cut is taken back with the rest.
        std::string parent = FolderPart(path);
        if (Status synced = SyncFolder(parent.empty() ? "." : parent); !synced) {
            return Failure("Could not create the folder " + TextForMessage(path) + ": " +
                           synced.error());
        }
        return {};
    }

    // Takes the folder back once it is in place: only what this run made, and only while it is
    // what this run made; whatever another run has put in it since stays, and so does the
    // folder then.
    void Undo() {
        if (!inPlace) return;
        for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveIfSame(it->first, it->second);
        RemoveIfSame(path, identity);
        inPlace = false;
        temp.clear();
    }
};

// One part of the set that takes its place in one step: a file in a folder that exists, or a
// new folder with everything in it.
struct Part {
    std::unique_ptr<AtomicFile> file;
    std::unique_ptr<NewFolder> folder;
};

// Counts the files on disk for the probe.
class Progress {
  public:
    Status Written() { return Reached(FolderWriteStep::Written, ++written_); }

  private:
    std::size_t written_ = 0;
};

Status StageNewFolder(NewFolder& folder, const std::vector<std::string>& inner,
                      const std::vector<FolderFile>& files, Progress& progress) {
    if (Status started = folder.Start(); !started) return started;
    for (const std::string& at : inner) {
        if (Status added = folder.AddFolder(at); !added) return added;
    }
    for (const FolderFile& file : files) {
        if (Status added = folder.AddFile(file); !added) return added;
        if (Status going = progress.Written(); !going) return going;
    }
    return folder.Sync();
}

// Into a root that is missing: the whole tree is built beside its outermost missing folder and
// takes its place in one step. `appeared` tells a failure because another run made the folder
// meanwhile.
Status WriteNewRoot(const Plan& plan, const std::vector<FolderFile>& files, bool& appeared) {
    NewFolder folder;
    folder.path = plan.missingRoot.front();
    std::string parent = FolderPart(folder.path);
    if (parent.empty()) parent = ".";
    RemoveStaleTempEntries(parent);
    const FolderInUse use(parent);

    std::vector<std::string> inner(plan.missingRoot.begin() + 1, plan.missingRoot.end());
    inner.insert(inner.end(), plan.newSubfolders.begin(), plan.newSubfolders.end());
    Progress progress;
    if (Status staged = StageNewFolder(folder, inner, files, progress); !staged) return staged;
    if (Status going = Reached(FolderWriteStep::Committed, 0); !going) return going;
    if (Status committed = folder.Commit(appeared); !committed) {
        if (folder.inPlace) folder.Undo();
        return committed;
    }
    if (Status done = Reached(FolderWriteStep::Committed, 1); !done) {
        folder.Undo();
        return done;
    }
    return {};
}

// Into a root that exists: each file, and each new folder below the root, takes its place in
// a step of its own; a failure on the way takes back the steps already made.
Status WriteIntoRoot(const std::string& root, const Plan& plan,
                     const std::vector<FolderFile>& files, const FolderWriteOptions& options) {
    // The folders that get temporary entries: cleaned of those crashed runs left, then held
    // while this run's are there.
    std::vector<std::string> used = {root};
    for (const std::string& folder : Subfolders(root, files)) {
        if (std::find(plan.newSubfolders.begin(), plan.newSubfolders.end(), folder) ==
            plan.newSubfolders.end()) {
            used.push_back(folder);
        }
    }
    std::vector<FolderInUse> uses;
    for (const std::string& folder : used) {
        RemoveStaleTempEntries(folder);
        uses.emplace_back(folder);
    }

    // Every file is written and on disk before the first takes its place, so a full disk or a
    // failing device shows while nothing in the folder has changed yet.
    const Placement placement{
        .entryItself = true, .noReplace = !options.replace, .keepReplaced = options.replace};
    std::vector<Part> parts;
    Progress progress;
    for (const std::string& sub : plan.newSubfolders) {
        Part part;
        part.folder = std::make_unique<NewFolder>();
        part.folder->path = sub;
        std::vector<FolderFile> inside;
        for (const FolderFile& file : files) {
            if (FolderPart(file.path) == sub) inside.push_back(file);
        }
        if (Status staged = StageNewFolder(*part.folder, {}, inside, progress); !staged) {
            return staged;
        }
        parts.push_back(std::move(part));
    }
    for (const FolderFile& file : files) {
        if (std::find(plan.newSubfolders.begin(), plan.newSubfolders.end(),
                      FolderPart(file.path)) != plan.newSubfolders.end()) {
            continue;
        }
        auto out = std::make_unique<AtomicFile>(file.path, options.inputs, placement);
        Status written = out->Open();
        if (written && !file.bytes.empty() &&
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), out->Stream()) !=
                file.bytes.size()) {
            written =
                Failure("Could not write " + TextForMessage(file.path) + ": " + ErrorText(errno));
        }
        if (written) written = out->Finish();
        if (written) written = progress.Written();
        if (!written) return written;
        parts.push_back({std::move(out), nullptr});
    }

    for (std::size_t i = 0; i <= parts.size(); ++i) {
        Status placed = Reached(FolderWriteStep::Committed, i);
        if (placed && i < parts.size()) {
            bool appeared = false;
            placed = parts[i].file ? parts[i].file->Publish() : parts[i].folder->Commit(appeared);
        }
        if (!placed) {
            for (std::size_t j = std::min(i + 1, parts.size()); j-- > 0;) {
                if (parts[j].file) {
                    parts[j].file->Undo();
                } else {
                    parts[j].folder->Undo();
                }
            }
            return placed;
        }
    }
    for (const Part& part : parts) {
        if (part.file) part.file->DropReplaced();
    }
    return {};
}

Status WriteOnce(const std::string& root, const std::vector<FolderFile>& files,
                 const FolderWriteOptions& options, bool& appeared) {
    Result<Plan> plan = CheckAll(root, files, options);
    if (!plan) return plan.status();
    if (!plan->missingRoot.empty()) return WriteNewRoot(*plan, files, appeared);
    return WriteIntoRoot(root, *plan, files, options);
}

}  // namespace

void SetFolderWriteProbe(FolderWriteProbe probe) {
    Probe() = std::move(probe);
}

std::string InTheWayText(const std::string& path) {
    return TextForMessage(path) + " exists already; " + kInTheWay;
}

Status WriteFilesIntoFolder(const std::string& root, const std::vector<FolderFile>& files,
                            const FolderWriteOptions& options) {
    bool appeared = false;
    Status written = WriteOnce(root, files, options, appeared);
    // A new folder that another run made meanwhile is written into, with `replace`, as one
    // that was there from the start.
    if (!written && appeared && options.replace)
        written = WriteOnce(root, files, options, appeared);
    return written;
}

}  // namespace brevik

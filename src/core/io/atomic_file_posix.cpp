// AtomicFile's steps on Linux and other POSIX systems: the temporary file is made with O_EXCL
// beside the target, synced with fsync and moved with rename(), which replaces the old file in
// one step; the folder is synced after, so the new name survives a power cut.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "core/io/atomic_file_platform.h"
#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace brevik::atomic_platform {

namespace {

namespace fs = std::filesystem;

// Follows a chain of symbolic links to the file that should be replaced.
std::string FollowLinks(const std::string& path) {
    std::error_code ec;
    fs::path current = path;
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(current, ec)); ++depth) {
        fs::path next = fs::read_symlink(current, ec);
        if (ec) break;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

// Ctrl+C, SIGTERM and SIGHUP wait while it lives: a temporary file is created and registered
// for removal in one step, so a stopped run never leaves one it did not know about.
class StopSignalsHeld {
  public:
    StopSignalsHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGHUP);
        ::pthread_sigmask(SIG_BLOCK, &stop, &previous_);
    }
    ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

std::string FolderOf(const std::string& path) {
    std::string folder = FolderPart(path);
    return folder.empty() ? "." : folder;
}

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    return FileKind::Other;
}

}  // namespace

std::string WhyNoFileName(const std::string&) {
    return {};
}

std::FILE* DuplicateStandardOutput(std::string& reason) {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    std::FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    // A standard output that was closed at the start stands open for reading only: fdopen
    // then says EINVAL, where a write would have said EBADF.
    const int err = fd >= 0 && errno == EINVAL ? EBADF : errno;
    if (!stream) {
        if (fd >= 0) ::close(fd);
        reason = ErrorText(err);
    }
    return stream;
}

TargetEntry Examine(const std::string& target, bool entryItself) {
    struct stat st {};
    const bool exists =
        entryItself ? ::lstat(target.c_str(), &st) == 0 : ::stat(target.c_str(), &st) == 0;
    TargetEntry entry;
    entry.kind = exists ? KindOfMode(st.st_mode) : FileKind::Missing;
    entry.mode = exists ? static_cast<unsigned>(st.st_mode & 07777) : 0;
    if (entryItself || entry.kind == FileKind::Other) {
        entry.finalPath = target;
        return entry;
    }
    // The file to replace, found by following the links: the same one as above unless a link
    // changed in between.
    entry.finalPath = FollowLinks(target);
    if (::stat(entry.finalPath.c_str(), &st) == 0) {
        entry.kind = KindOfMode(st.st_mode);
        entry.mode = static_cast<unsigned>(st.st_mode & 07777);
    } else {
        entry.kind = FileKind::Missing;
        entry.mode = 0;
    }
    return entry;
}

std::string WhyNotReplaceable(const std::string& path) {
    // rename() ignores the target's mode.
    return ::access(path.c_str(), W_OK) == 0 ? std::string() : ErrorText(errno);
}

std::FILE* OpenInPlace(const std::string& path, std::string& reason) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (!stream) reason = ErrorText(errno);
    return stream;
}

std::FILE* CreateTempBeside(const std::string& finalPath, bool privateUntilFinished,
                            std::string& tempPath, EntryHold&, std::string& reason) {
    const std::string folder = FolderOf(finalPath);
    const unsigned mode = privateUntilFinished ? 0600 : 0666;
    std::string name;
    int fd = -1;
    int err = EEXIST;
    {
        StopSignalsHeld held;
        for (unsigned attempt = 0; attempt < 100 && fd < 0 && err == EEXIST; ++attempt) {
            // A short name of our own, never one made from the target's: a target name of
            // 255 bytes is valid, and a longer temporary name would not be.
            name = JoinPath(folder, TempFileName(attempt));
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                RegisterTempFile(name);
            } else {
                err = errno;
            }
        }
    }
    if (fd < 0) {
        reason = "no temporary file can be created in the folder " + folder + ": " + ErrorText(err);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        reason = ErrorText(errno);
        ::close(fd);
        ::unlink(name.c_str());
        UnregisterTempFile(name);
        return nullptr;
    }
    tempPath = std::move(name);
    return stream;
}

std::string PutOnDisk(std::FILE* stream, bool isTemp, std::optional<unsigned> mode,
                      std::optional<FileIdentity>& identity) {
    int err = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) err = errno ? errno : EIO;
    if (!err && mode && ::fchmod(::fileno(stream), static_cast<mode_t>(*mode)) != 0) err = errno;
    struct stat st {};
    if (!err && isTemp && ::fstat(::fileno(stream), &st) == 0) {
        identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
    }
    // A device written in place is synced too: a block device keeps what it was given in the
    // page cache, and a write that fails there shows only here. Character devices and pipes
    // cannot be synced (EINVAL); that is no failure.
    if (!err && ::fsync(::fileno(stream)) != 0 &&
        (isTemp || (errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP))) {
        err = errno;
    }
    if (std::fclose(stream) != 0 && !err) err = errno ? errno : EIO;
    return err ? ErrorText(err) : std::string();
}

std::string KeepEntry(const std::string& path) {
    const std::string folder = FolderOf(path);
    StopSignalsHeld held;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = JoinPath(folder, TempFileName(attempt));
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
            RegisterTempFile(name);
            return name;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

std::string MoveOver(const std::string& tempPath, const std::string& finalPath, bool noReplace,
                     bool& inTheWay) {
    if (noReplace) {
        Status moved = MoveNoReplace(tempPath, finalPath, inTheWay);
        return moved ? std::string() : moved.error();
    }
    return ::rename(tempPath.c_str(), finalPath.c_str()) == 0 ? std::string() : ErrorText(errno);
}

std::string MakeMoveDurable(const std::string& finalPath) {
    Status synced = SyncFolder(FolderOf(finalPath));
    return synced ? std::string() : synced.error();
}

void RemoveEntry(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace brevik::atomic_platform

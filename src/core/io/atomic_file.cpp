#include "core/io/atomic_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace brevik {

namespace {

constexpr std::size_t kStreamBuffer = 1 << 16;

std::string Reason(int err) {
    return std::strerror(err);
}

#ifndef _WIN32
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

#endif

}  // namespace

AtomicFile::AtomicFile(std::string target, InputPaths inputs, Placement placement)
    : target_(std::move(target)), inputs_(std::move(inputs)), placement_(placement) {}

AtomicFile::~AtomicFile() {
    Abort();
    DropReplaced();
}

void AtomicFile::ForgetTemp() {
    UnregisterTempFile(tempPath_);
    tempPath_.clear();
}

std::string TargetText(const std::string& target) {
    return target == kStandardOutput ? "standard output" : TextForMessage(target);
}

Status TargetIsNoInput(const std::string& target, const InputPaths& inputs) {
    // Standard output was opened by whoever started the program, before any input was read.
    if (target == kStandardOutput) return {};
    // Nothing at the target yet: no input can be there either.
    const std::optional<FileIdentity> targetIdentity = IdentityOf(target);
    if (!targetIdentity) return {};
    for (const std::string& input : inputs) {
        if (!input.empty() && IdentityOf(input) == targetIdentity) {
            return Failure("Could not write " + target + ": it is the same file as the input " +
                           input + ", which would be lost");
        }
    }
    return {};
}

Status AtomicFile::Open() {
    Abort();
    if (target_ == kStandardOutput && !placement_.entryItself) return OpenStandardOutput();
#ifdef _WIN32
    // NUL alone is the null device, asked for on purpose; any other device name, or NUL with an
    // extension, is a file the user expects to find afterwards.
    const std::string device = WindowsDeviceName(target_);
    if (!device.empty() &&
        !(device == "NUL" && EqualsIgnoreAsciiCase(FileNamePart(target_), "NUL"))) {
        return Failure("Could not write " + target_ + ": Windows takes the name " +
                       FileNamePart(target_) + " for its device " + device +
                       ", whatever the extension; choose another name");
    }
#endif
    if (Status own = TargetIsNoInput(target_, inputs_); !own) return own;
    return OpenTemp();
}

// A stream of its own on a copy of the descriptor, so closing it leaves the program's standard
// output open for the report and for its own final check.
Status AtomicFile::OpenStandardOutput() {
    std::fflush(stdout);
#ifdef _WIN32
    const int fd = ::_dup(::_fileno(stdout));
    if (fd >= 0) ::_setmode(fd, _O_BINARY);
    stream_ = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    const int err = errno;
    if (!stream_ && fd >= 0) ::_close(fd);
#else
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    stream_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    // A standard output that was closed at the start stands open for reading only: fdopen
    // then says EINVAL, where a write would have said EBADF.
    const int err = fd >= 0 && errno == EINVAL ? EBADF : errno;
    if (!stream_ && fd >= 0) ::close(fd);
#endif
    if (!stream_) return Failure("Could not write standard output: " + Reason(err));
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
    return {};
}

Status AtomicFile::Commit() {
    if (Status finished = Finish(); !finished) return finished;
    return Publish();
}

// OpenTemp, Finish, Publish, DropReplaced and Abort for Windows are in
// atomic_file_windows.cpp.
#ifndef _WIN32
namespace {

// A fresh name beside `folder`'s files, created empty with O_EXCL so nothing else has it; the
// open descriptor, or -1 with errno. Registered for removal on a stop signal at once.
int CreateUniqueFile(const std::string& folder, unsigned mode, std::string& name) {
    int fd = -1;
    int err = EEXIST;
    StopSignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd < 0 && err == EEXIST; ++attempt) {
        // A short name of our own, never one made from the target's: a target name of
        // 255 bytes is valid, and a longer temporary name would not be.
        name = JoinPath(folder, TempFileName(static_cast<unsigned>(attempt)));
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            RegisterTempFile(name);
        } else {
            err = errno;
        }
    }
    if (fd < 0) errno = err;
    return fd;
}

// A hard link to the entry at `path` (the link itself when it is a symbolic link) under a
// fresh name in the same folder; empty when the file system cannot link.
std::string KeepEntry(const std::string& path) {
    std::string folder = FolderPart(path);
    if (folder.empty()) folder = ".";
    StopSignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = JoinPath(folder, TempFileName(static_cast<unsigned>(attempt)));
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
            RegisterTempFile(name);
            return name;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace

Status AtomicFile::OpenTemp() {
    struct stat st {};
    // What the target is, asked of the system through the name as given: a link in /proc such
    // as /dev/stdout or /dev/fd/1 leads to a pipe that has no path to follow by hand.
    bool exists = placement_.entryItself ? ::lstat(target_.c_str(), &st) == 0
                                         : ::stat(target_.c_str(), &st) == 0;
    const bool inPlace = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    finalPath_ = placement_.entryItself || inPlace ? target_ : FollowLinks(target_);
    // The file to replace, found by following the links: the same one as above unless a link
    // changed in between.
    if (!placement_.entryItself && !inPlace) exists = ::stat(finalPath_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        return Failure("Could not write " + target_ + ": it is a folder");
    }
    if (exists && !S_ISREG(st.st_mode) && !placement_.entryItself) {
        stream_ = std::fopen(finalPath_.c_str(), "wb");
        if (!stream_) {
            return Failure("Could not write " + target_ + ": " + Reason(errno));
        }
        std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
        return {};
    }
    // rename() ignores the target's mode, so a file the user may not write in place is
    // refused here, as writing it in place would be.
    if (exists && S_ISREG(st.st_mode) && ::access(finalPath_.c_str(), W_OK) != 0) {
        return Failure("Could not write " + target_ + ": " + Reason(errno));
    }
    // A new file is created with the usual mode, so the umask (or a default ACL) shapes it as
    // for any new file. One that replaces a file starts private and gets that file's bits at
    // the commit, so a private target's contents are never readable in between. A link, pipe
    // or device replaced as an entry passes on no bits.
    keepMode_ = exists && S_ISREG(st.st_mode);
    mode_ = st.st_mode & 07777;

    std::string folder = FolderPart(finalPath_);
    if (folder.empty()) folder = ".";
    // Claimed before the temporary file exists, so a cleanup of the folder by another run
    // never takes it for a crashed run's.
    folderUse_ = FolderInUse(folder);
    std::string name;
    const int fd = CreateUniqueFile(folder, keepMode_ ? 0600 : 0666, name);
    if (fd < 0) {
        return Failure("Could not write " + target_ +
                       ": no temporary file can be created in the folder " + folder + ": " +
                       Reason(errno));
    }
    tempPath_ = name;
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempPath_.c_str());
        ForgetTemp();
        return Failure("Could not write " + target_ + ": " + Reason(err));
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
    return {};
}

Status AtomicFile::Finish() {
    if (!stream_) {
        return Failure("Could not write " + target_);
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    int err = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) err = errno ? errno : EIO;
    if (!err && keepMode_ && ::fchmod(::fileno(stream), mode_) != 0) err = errno;
    struct stat st {};
    if (!err && !tempPath_.empty() && ::fstat(::fileno(stream), &st) == 0) {
        identity_ = FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino)};
    }
    // A device written in place is synced too: a block device keeps what it was given in the
    // page cache, and a write that fails there shows only here. Character devices and pipes
    // cannot be synced (EINVAL); that is no failure.
    if (!err && ::fsync(::fileno(stream)) != 0 &&
        (!tempPath_.empty() || (errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP))) {
        err = errno;
    }
    if (std::fclose(stream) != 0 && !err) err = errno ? errno : EIO;
    if (err) {
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
        ForgetTemp();
        return Failure("Could not write " + TargetText(target_) + ": " + Reason(err));
    }
    finished_ = true;
    return {};
}

Status AtomicFile::Publish() {
    if (!finished_) {
        return Failure("Could not write " + target_);
    }
    finished_ = false;
    if (tempPath_.empty()) return {};  // a device written in place
    if (placement_.keepReplaced && !placement_.noReplace) keptPath_ = KeepEntry(finalPath_);
    bool inTheWay = false;
    Status moved;
    if (placement_.noReplace) {
        moved = MoveNoReplace(tempPath_, finalPath_, inTheWay);
    } else if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        moved = Failure(Reason(errno));
    }
    if (!moved) {
        ::unlink(tempPath_.c_str());
        ForgetTemp();
        DropReplaced();
        return Failure(inTheWay ? target_ + " appeared while Brevik was writing it; " + kInTheWay
                                : "Could not write " + target_ + ": " + moved.error());
    }
    ForgetTemp();
    published_ = true;
    std::string folder = FolderPart(finalPath_);
    if (Status synced = SyncFolder(folder.empty() ? "." : folder); !synced) {
        return Failure(target_ + " is in place, but it may not survive a power cut: its folder " +
                       "could not be synced: " + synced.error());
    }
    return {};
}

void AtomicFile::DropReplaced() {
    if (keptPath_.empty()) return;
    ::unlink(keptPath_.c_str());
    UnregisterTempFile(keptPath_);
    keptPath_.clear();
}

void AtomicFile::Abort() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    finished_ = false;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        ForgetTemp();
    }
}

#endif

void AtomicFile::Undo() {
    if (!published_) return;
    published_ = false;
    const bool mine = identity_.has_value();
    if (!keptPath_.empty()) {
        keptHold_.Release();
        if (mine && RestoreIfSame(keptPath_, finalPath_, *identity_)) {
            UnregisterTempFile(keptPath_);
            keptPath_.clear();
        }
        DropReplaced();  // when another file stands there by now: it stays
    } else if (mine) {
        RemoveIfSame(finalPath_, *identity_);
    }
}

Status WriteFileAtomically(const std::string& path, const std::string& data) {
    return WriteFileAtomically(path, data, {});
}

Status WriteFileAtomically(const std::string& path, const std::string& data,
                           const InputPaths& inputs) {
    AtomicFile file(path, inputs);
    if (Status opened = file.Open(); !opened) return opened;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file.Stream()) != data.size()) {
        return Failure("Could not write " + TargetText(path) + ": " + Reason(errno));
    }
    return file.Commit();
}

}  // namespace brevik

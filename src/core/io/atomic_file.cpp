// The flow of AtomicFile, the same on every platform: look at the target, write a temporary
// file beside it, put it on disk, move it into place. The platform's steps are in
// atomic_file_posix.cpp and atomic_file_windows.cpp.
#include "core/io/atomic_file.h"

#include <cerrno>
#include <utility>

#include "core/io/atomic_file_platform.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace brevik {

namespace platform = atomic_platform;

namespace {

constexpr std::size_t kStreamBuffer = 1 << 16;

std::FILE* Buffered(std::FILE* stream) {
    if (stream) std::setvbuf(stream, nullptr, _IOFBF, kStreamBuffer);
    return stream;
}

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
    if (const std::string why = platform::WhyNoFileName(target_); !why.empty()) {
        return Failure("Could not write " + target_ + ": " + why);
    }
    if (Status own = TargetIsNoInput(target_, inputs_); !own) return own;
    return OpenTemp();
}

// A stream of its own on a copy of the descriptor, so closing it leaves the program's standard
// output open for the report and for its own final check.
Status AtomicFile::OpenStandardOutput() {
    std::fflush(stdout);
    std::string reason;
    stream_ = Buffered(platform::DuplicateStandardOutput(reason));
    if (!stream_) return Failure("Could not write standard output: " + reason);
    return {};
}

Status AtomicFile::OpenTemp() {
    const platform::TargetEntry entry = platform::Examine(target_, placement_.entryItself);
    finalPath_ = entry.finalPath;
    if (entry.kind == FileKind::Folder) {
        return Failure("Could not write " + target_ + ": it is a folder");
    }
    std::string reason;
    if (entry.kind == FileKind::Other && !placement_.entryItself) {
        // A device such as /dev/null or NUL, or a pipe: written directly, never replaced.
        stream_ = Buffered(platform::OpenInPlace(finalPath_, reason));
        if (!stream_) return Failure("Could not write " + target_ + ": " + reason);
        return {};
    }
    if (entry.kind == FileKind::Regular) {
        reason = platform::WhyNotReplaceable(finalPath_);
        if (!reason.empty()) return Failure("Could not write " + target_ + ": " + reason);
    }
    // A new file is created with the usual mode, so the umask (or a default ACL) shapes it as
    // for any new file. One that replaces a file starts private and gets that file's bits at
    // the commit, so a private target's contents are never readable in between. A link, pipe
    // or device replaced as an entry passes on no bits.
    keepMode_ = entry.kind == FileKind::Regular;
    mode_ = entry.mode;
    const std::string folder = FolderPart(finalPath_);
    // Claimed before the temporary file exists, so a cleanup of the folder by another run
    // never takes it for a crashed run's.
    folderUse_ = FolderInUse(folder.empty() ? "." : folder);
    stream_ =
        Buffered(platform::CreateTempBeside(finalPath_, keepMode_, tempPath_, tempHold_, reason));
    if (!stream_) return Failure("Could not write " + target_ + ": " + reason);
    return {};
}

Status AtomicFile::Commit() {
    if (Status finished = Finish(); !finished) return finished;
    return Publish();
}

Status AtomicFile::Finish() {
    if (!stream_) {
        return Failure("Could not write " + target_);
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    const std::optional<unsigned> mode = keepMode_ ? std::optional<unsigned>(mode_) : std::nullopt;
    const std::string reason = platform::PutOnDisk(stream, !tempPath_.empty(), mode, identity_);
    if (!reason.empty()) {
        tempHold_.Release();
        if (!tempPath_.empty()) platform::RemoveEntry(tempPath_);
        ForgetTemp();
        return Failure("Could not write " + TargetText(target_) + ": " + reason);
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
    if (placement_.keepReplaced && !placement_.noReplace) {
        keptPath_ = platform::KeepEntry(finalPath_);
    }
    // Windows: our own open handle on the temporary file would keep it from being moved.
    tempHold_.Release();
    bool inTheWay = false;
    const std::string reason =
        platform::MoveOver(tempPath_, finalPath_, placement_.noReplace, inTheWay);
    if (!reason.empty()) {
        platform::RemoveEntry(tempPath_);
        ForgetTemp();
        DropReplaced();
        if (inTheWay) {
            return Failure(target_ + " appeared while Brevik was writing it; " + kInTheWay,
                           FailureKind::InTheWay);
        }
        return Failure("Could not write " + target_ + ": " + reason);
    }
    ForgetTemp();
    published_ = true;
    // Held only now: an open handle on the replaced file would have kept the move from
    // replacing it.
    if (!keptPath_.empty()) keptHold_.Hold(keptPath_);
    if (const std::string why = platform::MakeMoveDurable(finalPath_); !why.empty()) {
        return Failure(target_ + " is in place, but it may not survive a power cut: its folder " +
                       "could not be synced: " + why);
    }
    return {};
}

void AtomicFile::DropReplaced() {
    keptHold_.Release();
    if (keptPath_.empty()) return;
    platform::RemoveEntry(keptPath_);
    UnregisterTempFile(keptPath_);
    keptPath_.clear();
}

void AtomicFile::Abort() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    finished_ = false;
    tempHold_.Release();
    if (!tempPath_.empty()) {
        platform::RemoveEntry(tempPath_);
        ForgetTemp();
    }
}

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
        return Failure("Could not write " + TargetText(path) + ": " + ErrorText(errno));
    }
    return file.Commit();
}

}  // namespace brevik

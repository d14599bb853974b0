#include "core/io/atomic_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace brevik {

namespace {

constexpr std::size_t kStreamBuffer = 1 << 16;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Reason(int err) { return std::strerror(err); }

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

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
#endif

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Abort(); }

void AtomicFile::ForgetTemp() {
    UnregisterTempFile(tempPath_);
    tempPath_.clear();
}

// Open, Commit and Abort for Windows are in atomic_file_windows.cpp.
#ifndef _WIN32
bool AtomicFile::Open(std::string* error) {
    finalPath_ = FollowLinks(target_);
    struct stat st {};
    bool exists = ::stat(finalPath_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            SetError(error, "Could not write " + target_ + ": it is a folder");
            return false;
        }
        stream_ = std::fopen(finalPath_.c_str(), "wb");
        if (!stream_) {
            SetError(error, "Could not write " + target_ + ": " + Reason(errno));
            return false;
        }
        std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
        return true;
    }
    // rename() ignores the target's mode, so a file the user may not write in place is
    // refused here, as writing it in place would be.
    if (exists && ::access(finalPath_.c_str(), W_OK) != 0) {
        SetError(error, "Could not write " + target_ + ": " + Reason(errno));
        return false;
    }
    mode_ = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());

    std::string folder = FolderPart(finalPath_);
    std::string base = fs::path(finalPath_).filename().string();
    std::string pattern = JoinPath(folder.empty() ? "." : folder, "." + base + ".brevik-XXXXXX");
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        SetError(error, "Could not create a temporary file in the folder " +
                            (folder.empty() ? std::string(".") : folder) + ": " + Reason(errno));
        return false;
    }
    tempPath_ = pattern;
    RegisterTempFile(tempPath_);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        int err = errno;
        ::close(fd);
        ::unlink(tempPath_.c_str());
        ForgetTemp();
        SetError(error, "Could not write " + target_ + ": " + Reason(err));
        return false;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
    return true;
}

bool AtomicFile::Commit(std::string* error) {
    if (!stream_) {
        SetError(error, "Could not write " + target_);
        return false;
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    int err = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) err = errno ? errno : EIO;
    if (!err && !tempPath_.empty()) {
        if (::fchmod(::fileno(stream), mode_) != 0 || ::fsync(::fileno(stream)) != 0) err = errno;
    }
    if (std::fclose(stream) != 0 && !err) err = errno ? errno : EIO;
    if (err) {
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
        ForgetTemp();
        SetError(error, "Could not write " + target_ + ": " + Reason(err));
        return false;
    }
    if (tempPath_.empty()) return true;  // a device written in place
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        err = errno;
        ::unlink(tempPath_.c_str());
        ForgetTemp();
        SetError(error, "Could not write " + target_ + ": " + Reason(err));
        return false;
    }
    ForgetTemp();
    return true;
}

void AtomicFile::Abort() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        ForgetTemp();
    }
}

#endif

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error) {
    AtomicFile file(path);
    if (!file.Open(error)) return false;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file.Stream()) != data.size()) {
        SetError(error, "Could not write " + path + ": " + Reason(errno));
        return false;
    }
    return file.Commit(error);
}

}  // namespace brevik

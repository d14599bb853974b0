/*
 * Opens a file for buffered binary reading and reads it whole or up to a limit, turning each
 * failure into a message that names the file. Open checks the open stream's status to refuse
 * folders and to record whether the file is regular (its size known) or a character device, and
 * the read methods rely on those flags. ReadFailed and ReadErrorText share readErrno_, which holds
 * the errno of the first failed read until Close resets it, so ReadFailed should be asked soon
 * after the read that failed.
 */
#include "core/io/input_file.h"

#include "core/io/file_system.h"
#include "core/io/path_text.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include <algorithm>

#include <cerrno>
#include <cstring>

namespace brevik {

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int StatusOf(std::FILE* f, FileStatus& st) {
    return ::_fstat64(::_fileno(f), &st);
}
#else
using FileStatus = struct stat;
int StatusOf(std::FILE* f, FileStatus& st) {
    return ::fstat(::fileno(f), &st);
}
#endif

}  // namespace

InputFile::~InputFile() {
    Close();
}

bool InputFile::Open(const std::string& path, std::string* error) {
    // Closing first lets a reused object drop its old stream and its stored read error before the
    // new open.
    Close();
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        // errno is saved at once, because KindOf and ErrorText may make calls that change it.
        int err = errno;
        // Windows refuses to open a folder at all; say what it is, as below.
        std::string reason = KindOf(path) == FileKind::Folder ? "it is a folder" : ErrorText(err);
        if (error) *error = "Could not open " + TextForMessage(path) + ": " + reason;
        return false;
    }
    FileStatus st{};
    if (StatusOf(f, st) != 0) {
        int err = errno;
        std::fclose(f);
        if (error) *error = "Could not open " + TextForMessage(path) + ": " + ErrorText(err);
        return false;
    }
    // Where fopen succeeds on a directory, the status check refuses it here instead.
    if ((st.st_mode & S_IFMT) == S_IFDIR) {
        std::fclose(f);
        if (error) *error = "Could not open " + path + ": it is a folder";
        return false;
    }
    // A 64 KiB buffer, the same size as the chunks ReadRest and ReadUpTo ask for.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    path_ = path;
    stream_ = f;
    regular_ = (st.st_mode & S_IFMT) == S_IFREG;
    characterDevice_ = (st.st_mode & S_IFMT) == S_IFCHR;
    // Only a regular file's st_size is a length; a pipe or device gets 0.
    size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

bool InputFile::ReadRest(std::vector<std::uint8_t>& bytes, std::string* error) {
    std::uint8_t buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream_)) > 0) {
        // Checked before inserting, so bytes never grows past kMaxStreamedBytes. Bytes already in
        // the vector count too: with 67100000 held and 65536 read, 67165536 exceeds 67108864 and
        // the read fails.
        if (bytes.size() + n > kMaxStreamedBytes) {
            if (error)
                *error = TextForMessage(path_) + " is too large: it does not end within 64 MiB";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // fread returns 0 both at the end and on an error; ReadFailed tells them apart.
    if (ReadFailed()) {
        if (error) *error = ReadErrorText();
        return false;
    }
    return true;
}

bool InputFile::ReadUpTo(std::vector<std::uint8_t>& bytes, std::uint64_t limit,
                         std::string* error) {
#ifndef _WIN32
    // Non-blocking mode makes fread on a device return what is there now instead of waiting.
    if (characterDevice_) {
        const int fd = ::fileno(stream_);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
#endif
    std::uint8_t buffer[1 << 16];
    while (bytes.size() < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const std::size_t n = std::fread(buffer, 1, want, stream_);
        bytes.insert(bytes.end(), buffer, buffer + n);
        // A short read ends the loop, whether at the end, on an error, or because a non-blocking
        // device has nothing more.
        if (n < want) break;
    }
#ifndef _WIN32
    // Nothing more there yet: the end of what a device has to give.
    if (characterDevice_ && std::ferror(stream_) && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Clearing the error flag keeps ReadFailed from reporting this as a failed read.
        std::clearerr(stream_);
        return true;
    }
#endif
    if (ReadFailed()) {
        if (error) *error = ReadErrorText();
        return false;
    }
    return true;
}

bool InputFile::ReadFailed() const {
    if (!stream_ || !std::ferror(stream_)) return false;
    // Asked right after the read that failed, errno still holds its reason; keep that one.
    if (readErrno_ == 0) readErrno_ = errno ? errno : EIO;
    return true;
}

std::string InputFile::ReadErrorText() const {
    // Called for its side effect: it stores readErrno_ if no read error was recorded yet.
    ReadFailed();
    return "Could not read " + TextForMessage(path_) + ": " +
           ErrorText(readErrno_ ? readErrno_ : EIO);
}

void InputFile::Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    // A reopened file starts without the previous file's read error.
    readErrno_ = 0;
}

}  // namespace brevik

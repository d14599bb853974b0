/*
 * Implements the reading helpers and both sources. MemorySource walks a span with a cursor, and
 * FileSource wraps a stdio stream whose kind (regular, character device, other) is settled once in
 * Open. ReadUpTo reads in blocks of 64 KiB until the limit or a short read. ReadRest and
 * ReadExactly turn reading too much or too little into failures naming the source.
 */
#include "core/io/byte_source.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/io/file_system.h"
#include "core/io/path_text.h"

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

std::vector<std::string> InputsOf(const ByteSource& source) {
    if (source.Path().empty()) return {};
    return {source.Path()};
}

Status ReadUpTo(ByteSource& source, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
    std::uint8_t buffer[1 << 16];
    while (bytes.size() < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const Result<std::size_t> got = source.Read(buffer, want);
        if (!got) return got.status();
        bytes.insert(bytes.end(), buffer, buffer + *got);
        // A short read marks the end, so the loop stops without asking again.
        if (*got < want) break;
    }
    return {};
}

Status ReadRest(ByteSource& source, std::vector<std::uint8_t>& bytes) {
    const std::size_t before = bytes.size();
    // Asking for one byte past the cap tells a source that ends at exactly 64 MiB, which passes,
    // from a longer one, which fails.
    if (Status read = ReadUpTo(source, bytes, before + kMaxStreamedBytes + 1); !read) return read;
    if (bytes.size() - before > kMaxStreamedBytes) {
        return Failure(TextForMessage(source.Name()) +
                       " is too large: it does not end within 64 MiB");
    }
    return {};
}

Status ReadExactly(ByteSource& source, std::uint8_t* to, std::size_t n) {
    const Result<std::size_t> got = source.Read(to, n);
    if (!got) return got.status();
    if (*got != n) return Failure("Could not read all of " + TextForMessage(source.Name()));
    return {};
}

Result<std::size_t> MemorySource::Read(std::uint8_t* to, std::size_t n) {
    // at_ never passes the span's end, so the subtraction cannot wrap; at the end n is 0 and
    // nothing is copied.
    n = std::min(n, bytes_.size() - at_);
    if (n > 0) std::memcpy(to, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

FileSource::~FileSource() {
    Close();
}

Status FileSource::Open(const std::string& path) {
    Close();
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        int err = errno;
        // Windows refuses to open a folder at all; say what it is, as below.
        std::string reason = KindOf(path) == FileKind::Folder ? "it is a folder" : ErrorText(err);
        return Failure("Could not open " + TextForMessage(path) + ": " + reason);
    }
    FileStatus st{};
    if (StatusOf(f, st) != 0) {
        int err = errno;
        std::fclose(f);
        return Failure("Could not open " + TextForMessage(path) + ": " + ErrorText(err));
    }
    // A folder that opened, as it can on POSIX, is refused here too.
    if ((st.st_mode & S_IFMT) == S_IFDIR) {
        std::fclose(f);
        return Failure("Could not open " + TextForMessage(path) + ": it is a folder");
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    path_ = path;
    stream_ = f;
    regular_ = (st.st_mode & S_IFMT) == S_IFREG;
    characterDevice_ = (st.st_mode & S_IFMT) == S_IFCHR;
    size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
#ifndef _WIN32
    // Non-blocking makes fread stop with EAGAIN when the device has nothing now, instead of
    // waiting.
    if (characterDevice_) {
        const int fd = ::fileno(stream_);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
#endif
    return {};
}

void FileSource::Unbuffered() {
    if (stream_) std::setvbuf(stream_, nullptr, _IONBF, 0);
}

Result<std::size_t> FileSource::Read(std::uint8_t* to, std::size_t n) {
    const std::size_t got = n ? std::fread(to, 1, n, stream_) : 0;
    // A full count, or a short one without a stream error (the end), is success.
    if (got == n || !std::ferror(stream_)) return got;
    const int err = errno ? errno : EIO;
#ifndef _WIN32
    // Nothing more there yet: the end of what a device has to give.
    if (characterDevice_ && (err == EAGAIN || err == EWOULDBLOCK)) {
        // Clearing the error flag lets later reads go on.
        std::clearerr(stream_);
        return got;
    }
#endif
    return Failure("Could not read " + TextForMessage(path_) + ": " + ErrorText(err));
}

void FileSource::Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

}  // namespace brevik

#include "core/io/input_file.h"

#include "core/io/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace brevik {

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int StatusOf(std::FILE* f, FileStatus& st) { return ::_fstat64(::_fileno(f), &st); }
#else
using FileStatus = struct stat;
int StatusOf(std::FILE* f, FileStatus& st) { return ::fstat(::fileno(f), &st); }
#endif

}  // namespace

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path, std::string* error) {
    Close();
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        int err = errno;
        // Windows refuses to open a folder at all; say what it is, as below.
        std::string reason = KindOf(path) == FileKind::Folder ? "it is a folder" : ErrorText(err);
        if (error) *error = "Could not open " + path + ": " + reason;
        return false;
    }
    FileStatus st {};
    if (StatusOf(f, st) != 0 || (st.st_mode & S_IFMT) == S_IFDIR) {
        std::fclose(f);
        if (error) *error = "Could not open " + path + ": it is a folder";
        return false;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    stream_ = f;
    regular_ = (st.st_mode & S_IFMT) == S_IFREG;
    size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

bool InputFile::ReadRest(std::vector<std::uint8_t>& bytes) {
    std::uint8_t buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream_)) > 0) {
        if (bytes.size() + n > kMaxStreamedBytes) return false;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return true;
}

void InputFile::Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

}  // namespace brevik

/*
 * Opens a file for buffered binary reading, recording from fstat on the open stream whether it is
 * regular and its size; each Open first closes any stream held.
 */
#include "common/input_file.h"

#include "common/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace brevik {

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path, std::string* error) {
    Close();
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        if (error) *error = "Could not open " + path + ": " + ErrorText(errno);
        return false;
    }
    struct stat st {};
    // fstat on the opened stream describes the very file read, not whatever the path names later.
    if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        if (error) *error = "Could not open " + path + ": it is a folder";
        return false;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    stream_ = f;
    regular_ = S_ISREG(st.st_mode);
    size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

void InputFile::Close() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

}  // namespace brevik

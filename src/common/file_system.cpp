/*
 * Answers file-system questions through POSIX stat and mkdir and stdio fopen, passing the path
 * text unchanged.
 */
#include "common/file_system.h"

#include <sys/stat.h>

#include <cstring>

namespace brevik {

FileKind KindOf(const std::string& path) {
    struct stat st {};
    // An empty path never reaches stat and counts as Missing.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

std::uint64_t SizeOfFile(const std::string& path) {
    struct stat st {};
    // A folder or a failed lookup gives 0, so 0 does not prove a file exists.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// mkdir fails when the folder already exists.
bool CreateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace brevik

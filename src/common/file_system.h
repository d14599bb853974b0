#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The few file-system questions the program asks, on UTF-8 path text. Everything that differs
// between platforms stays behind these functions.
namespace brevik {

enum class FileKind { Missing, Regular, Folder, Other };

// What stands at path, links followed; Missing also when it cannot be looked at.
FileKind KindOf(const std::string& path);
inline bool PathExists(const std::string& path) { return KindOf(path) != FileKind::Missing; }

// Size of a file (any kind but a folder) in bytes, 0 when there is none.
std::uint64_t SizeOfFile(const std::string& path);

// Creates one folder level; false when it could not.
bool CreateFolder(const std::string& path);

// std::fopen for UTF-8 path text.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The system's text for an errno value.
std::string ErrorText(int error);

}  // namespace brevik

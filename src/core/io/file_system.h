#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#ifdef _WIN32
#include <string_view>
#endif

#include "core/status.h"

// The few file-system questions the program asks, on UTF-8 path text. Everything that differs
// between platforms stays behind these functions.
namespace brevik {

enum class FileKind { Missing, Regular, Folder, Other };

// What stands at path, links followed; Missing also when it cannot be looked at. Other is a
// device (/dev/null, NUL) or a pipe.
FileKind KindOf(const std::string& path);

// The folder as an absolute path without a trailing separator, `.` and `..` resolved by name
// (links are not followed); the folder as given when the working folder is unknown.
std::string AbsoluteFolder(const std::string& folder);
inline bool PathExists(const std::string& path) {
    return KindOf(path) != FileKind::Missing;
}
// A file a writer would replace stands at path: anything but a folder. A folder there is not
// a file to ask about overwriting; writing there fails, and says so.
inline bool FileToReplaceAt(const std::string& path) {
    const FileKind kind = KindOf(path);
    return kind == FileKind::Regular || kind == FileKind::Other;
}

// Size of a file (any kind but a folder) in bytes, 0 when there is none.
std::uint64_t SizeOfFile(const std::string& path);

// Creates one folder level. A failure's text is the system's reason alone ("Permission
// denied"), without the folder's name: the caller puts it into a message of its own.
Status CreateFolder(const std::string& path);
// Removes an empty folder; false when it is not empty or cannot be removed.
bool RemoveEmptyFolder(const std::string& path);
// Removes a file or link (the link itself).
bool RemoveEntry(const std::string& path);

// What stands at path itself, a link not followed: a link that leads nowhere is still there.
enum class EntryKind { None, Link, Folder, File };
EntryKind EntryAt(const std::string& path);

// Succeeds when the user may create and replace files in the folder. A failure's text is the
// system's reason alone, without the folder's name: the caller puts it into a message of its own.
Status CanWriteInto(const std::string& folder);

// std::fopen for UTF-8 path text.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Which file a name leads to, links followed: the volume and the file's number on it. Two
// names with equal identities are one file, whatever the names.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder a name leads to; none when nothing is there (or it
// cannot be looked at).
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True when both names lead to the same existing file.
inline bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = IdentityOf(a);
    return first && first == IdentityOf(b);
}

// What stands at the name itself (a link not followed): its identity, none when nothing is there.
std::optional<FileIdentity> EntryIdentity(const std::string& path);

// Takes back an entry a writer put in place, only while it is still that entry: another
// writer's file or folder at the name stays, whatever happened in between. A folder goes only
// when it is empty. False when nothing was removed.
bool RemoveIfSame(const std::string& path, const FileIdentity& identity);
// Puts `kept` (an entry kept under a temporary name) back at path in place of the file a
// writer put there, only while that file is still there; false, with `kept` left as it is,
// when another file stands at path by now.
bool RestoreIfSame(const std::string& kept, const std::string& path, const FileIdentity& identity);

// Moves a file or folder to a name where nothing stands, in one step; `inTheWay` tells a failure
// because something stands there. A failure's text is the system's reason alone.
Status MoveNoReplace(const std::string& from, const std::string& to, bool& inTheWay);

// Creates a file that must not exist yet, writes `bytes` and puts them on disk. A failure's text
// is the system's reason alone; the file is then removed.
Result<FileIdentity> WriteNewFile(const std::string& path, const std::string& bytes);

// Puts a folder's entries on disk, so a rename into it survives a power cut. Some file systems
// cannot (and Windows needs not); that is no failure. A failure's text is the reason alone.
Status SyncFolder(const std::string& folder);

// Removes a folder and everything below it, links as links.
void RemoveTree(const std::string& path);

// The system's text for an errno value.
std::string ErrorText(int error);

#ifdef _WIN32
// UTF-16 for the wide Windows API from UTF-8 text, and back.
std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

// The system's text for a Windows error code (GetLastError), without the closing full stop.
std::string WindowsErrorText(unsigned long code);
#endif

}  // namespace brevik

#include "core/io/file_system.h"

#ifdef _WIN32
#include "core/io/windows_api.h"
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/io/path_text.h"
#include "core/io/temp_entries.h"

namespace brevik {

std::string AbsoluteFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::u8string name(folder.begin(), folder.end());
    fs::path absolute = fs::absolute(fs::path(name), ec).lexically_normal();
    if (ec) return folder;
    std::u8string text = absolute.u8string();
    std::string result(text.begin(), text.end());
    while (result.size() > 1 && IsFolderSeparator(result.back())) result.pop_back();
    return result;
}

#ifdef _WIN32

std::wstring WideText(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8Text(std::wstring_view wide) {
    if (wide.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                  0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

std::string WindowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) return "Windows error " + std::to_string(code);
    return Utf8Text(text);
}

namespace {

// What stands at a path and how big it is, links followed.
struct Look {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;
    BY_HANDLE_FILE_INFORMATION info{};
};

// Opens whatever stands at the path for looking only: files, folders and devices such as NUL.
HANDLE OpenForLooking(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Look LookAt(const std::string& path) {
    Look look;
    if (path.empty()) return look;
    std::wstring wide = WideText(path);
    HANDLE h = OpenForLooking(wide);
    if (h == INVALID_HANDLE_VALUE) {
        // A file that another program holds open without sharing still shows its attributes.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return look;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            look.kind = FileKind::Folder;
        } else {
            look.kind = FileKind::Regular;
            look.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        }
        return look;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        look.kind = FileKind::Other;
    } else if (::GetFileInformationByHandle(h, &look.info)) {
        if (look.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            look.kind = FileKind::Folder;
        } else {
            look.kind = FileKind::Regular;
            look.size = (std::uint64_t{look.info.nFileSizeHigh} << 32) | look.info.nFileSizeLow;
        }
    }
    ::CloseHandle(h);
    return look;
}

}  // namespace

FileKind KindOf(const std::string& path) {
    return LookAt(path).kind;
}

std::uint64_t SizeOfFile(const std::string& path) {
    return LookAt(path).size;
}

Status CreateFolder(const std::string& path) {
    if (path.empty()) return Failure(WindowsErrorText(ERROR_PATH_NOT_FOUND));
    if (::CreateDirectoryW(WideText(path).c_str(), nullptr) != 0) return {};
    return Failure(WindowsErrorText(::GetLastError()));
}

bool RemoveEmptyFolder(const std::string& path) {
    return ::RemoveDirectoryW(WideText(path).c_str()) != 0;
}

bool RemoveEntry(const std::string& path) {
    return ::DeleteFileW(WideText(path).c_str()) != 0;
}

EntryKind EntryAt(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(WideText(path).c_str());
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::None;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

Status CanWriteInto(const std::string& folder) {
    // Windows says what may be written only by trying; a failure then names the file.
    (void)folder;
    return {};
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(WideText(path).c_str(), WideText(mode).c_str());
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    // The volume and the file index; a file seen only through its attributes has no index.
    const Look look = LookAt(path);
    if (look.kind != FileKind::Regular && look.kind != FileKind::Folder) return std::nullopt;
    const std::uint64_t index =
        (std::uint64_t{look.info.nFileIndexHigh} << 32) | look.info.nFileIndexLow;
    if (index == 0) return std::nullopt;
    return FileIdentity{look.info.dwVolumeSerialNumber, index};
}

namespace {

// Opens the entry at the name itself (a link not followed), for looking and, with DELETE, for
// removing by the handle.
HANDLE OpenEntry(const std::string& path, DWORD access) {
    return ::CreateFileW(
        WideText(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::optional<FileIdentity> IdentityByHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Removes the entry `h` was opened on only when it is `identity`: the handle names one entry
// whatever happens to the name, so the look and the removal cannot be split by another writer.
bool DeleteIfSame(HANDLE h, const FileIdentity& identity) {
    if (IdentityByHandle(h) != identity) return false;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

}  // namespace

std::optional<FileIdentity> EntryIdentity(const std::string& path) {
    if (path.empty()) return std::nullopt;
    HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = IdentityByHandle(h);
    ::CloseHandle(h);
    return identity;
}

bool RemoveIfSame(const std::string& path, const FileIdentity& identity) {
    HANDLE h = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool removed = DeleteIfSame(h, identity);
    ::CloseHandle(h);
    return removed;
}

bool RestoreIfSame(const std::string& kept, const std::string& path, const FileIdentity& identity) {
    HANDLE h = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES);
    if (h != INVALID_HANDLE_VALUE) {
        const bool removed = DeleteIfSame(h, identity);
        ::CloseHandle(h);
        if (!removed) return false;
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    return ::MoveFileExW(WideText(kept).c_str(), WideText(path).c_str(), MOVEFILE_WRITE_THROUGH) !=
           0;
}

Status MoveNoReplace(const std::string& from, const std::string& to, bool& inTheWay) {
    inTheWay = false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything stands at the target.
    if (::MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    const DWORD code = ::GetLastError();
    inTheWay = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return Failure(WindowsErrorText(code));
}

Result<FileIdentity> WriteNewFile(const std::string& path, const std::string& bytes) {
    const std::wstring wide = WideText(path);
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failure(WindowsErrorText(::GetLastError()));
    DWORD failure = ERROR_SUCCESS;
    for (std::size_t at = 0; at < bytes.size() && failure == ERROR_SUCCESS;) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + at, piece, &written, nullptr)) {
            failure = ::GetLastError();
        } else if (written == 0) {
            failure = ERROR_DISK_FULL;
        }
        at += written;
    }
    if (failure == ERROR_SUCCESS && !::FlushFileBuffers(h)) failure = ::GetLastError();
    const std::optional<FileIdentity> identity = IdentityByHandle(h);
    ::CloseHandle(h);
    if (failure != ERROR_SUCCESS || !identity) {
        ::DeleteFileW(wide.c_str());
        return Failure(WindowsErrorText(failure != ERROR_SUCCESS ? failure : ::GetLastError()));
    }
    return *identity;
}

Status SyncFolder(const std::string&) {
    // A rename on NTFS is in its journal: there is no folder to sync.
    return {};
}

#else

FileKind KindOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

std::uint64_t SizeOfFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

Status CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    return Failure(ErrorText(errno));
}

bool RemoveEmptyFolder(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

bool RemoveEntry(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

EntryKind EntryAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return EntryKind::None;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::File;
}

Status CanWriteInto(const std::string& folder) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return {};
    return Failure(ErrorText(errno));
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

namespace {

bool Same(const struct stat& st, const FileIdentity& identity) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)} == identity;
}

// renameat2 with its flags; -1 with errno EINVAL or ENOSYS where the file system or the
// system has no such move.
int Rename2(const std::string& from, const std::string& to, unsigned flags) {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
#else
    (void)from;
    (void)to;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
constexpr unsigned kNoReplace = RENAME_NOREPLACE;
constexpr unsigned kExchange = RENAME_EXCHANGE;
#else
constexpr unsigned kNoReplace = 1;
constexpr unsigned kExchange = 2;
#endif

bool Unsupported(int err) {
    return err == EINVAL || err == ENOSYS;
}

}  // namespace

std::optional<FileIdentity> EntryIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

bool RemoveIfSame(const std::string& path, const FileIdentity& identity) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !Same(st, identity)) return false;
    if (S_ISDIR(st.st_mode)) return ::rmdir(path.c_str()) == 0;  // only ever an empty one
    // The entry is first moved aside, which takes whatever stands at the name in one step; only
    // then is it looked at. A file another writer puts there in between goes back, unharmed.
    std::string folder = FolderPart(path);
    if (folder.empty()) folder = ".";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = JoinPath(folder, TempFileName(attempt));
        if (Rename2(path, aside, kNoReplace) == 0) {
            if (::lstat(aside.c_str(), &st) == 0 && Same(st, identity)) {
                return ::unlink(aside.c_str()) == 0;
            }
            Rename2(aside, path, kNoReplace);
            return false;
        }
        if (errno != EEXIST) break;
    }
    if (!Unsupported(errno)) return false;
    // A file system without the move: looked at and removed as close together as it allows.
    return ::lstat(path.c_str(), &st) == 0 && Same(st, identity) && ::unlink(path.c_str()) == 0;
}

bool RestoreIfSame(const std::string& kept, const std::string& path, const FileIdentity& identity) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        bool inTheWay = false;
        return MoveNoReplace(kept, path, inTheWay).ok();
    }
    if (!Same(st, identity)) return false;
    // Swapped in one step; then `kept` names what stood at path, which goes only when it is
    // the file to take back, and is swapped back otherwise.
    if (Rename2(kept, path, kExchange) == 0) {
        if (::lstat(kept.c_str(), &st) == 0 && Same(st, identity)) {
            ::unlink(kept.c_str());
            return true;
        }
        Rename2(kept, path, kExchange);
        return false;
    }
    if (!Unsupported(errno)) return false;
    return ::rename(kept.c_str(), path.c_str()) == 0;
}

Status MoveNoReplace(const std::string& from, const std::string& to, bool& inTheWay) {
    inTheWay = false;
    if (Rename2(from, to, kNoReplace) == 0) return {};
    if (!Unsupported(errno)) {
        inTheWay = errno == EEXIST;
        return Failure(ErrorText(errno));
    }
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        inTheWay = true;
        return Failure(ErrorText(EEXIST));
    }
#ifndef __EMSCRIPTEN__
    // A hard link is never made over an existing name; a folder cannot be linked, and rename
    // never replaces a folder that holds anything.
    if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0) {
            inTheWay = errno == EEXIST;
            return Failure(ErrorText(errno));
        }
        ::unlink(from.c_str());
        return {};
    }
#endif
    // The browser's file system has one writer, the page itself.
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    inTheWay = errno == EEXIST || errno == ENOTEMPTY;
    return Failure(ErrorText(errno));
}

Result<FileIdentity> WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Failure(ErrorText(errno));
    int err = 0;
    for (std::size_t at = 0; at < bytes.size() && !err;) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            err = n == 0 ? ENOSPC : errno;
        }
    }
    struct stat st {};
    if (!err && ::fstat(fd, &st) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(path.c_str());
        return Failure(ErrorText(err));
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

Status SyncFolder(const std::string& folder) {
    // Some file systems refuse to sync a folder (EINVAL); a folder the user may not read cannot
    // be opened to sync. Neither is a failure: the entries stand as they are.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    const int err = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    if (err) return Failure(ErrorText(err));
    return {};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

#endif

void RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace brevik

#include "core/io/file_system.h"

#ifdef _WIN32
#include "core/io/windows_api.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/io/path_text.h"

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

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

#endif

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace brevik

// AtomicFile's steps on Windows: the temporary file is made with CreateFileW in the target's
// folder, flushed with FlushFileBuffers and moved over the target with MoveFileExW, which
// replaces the old file in one step (never delete, then rename).
#include <fcntl.h>
#include <io.h>
#include "core/io/windows_api.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include "core/io/atomic_file_platform.h"
#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace brevik::atomic_platform {

namespace {

// Where the file name starts: after the last "\", "/" or the ":" of a drive ("C:name").
std::size_t NameStart(const std::string& path) {
    std::size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? 0 : at + 1;
}

// A symbolic link (or junction) is followed to the file it leads to, so the link stays and
// the file behind it is replaced, as on Linux. Anything else is taken as named.
std::string FollowLinks(const std::string& path) {
    std::wstring wide = WideText(path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return path;
    }
    HANDLE h =
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;  // a dangling link
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= final.size()) {
        final.resize(n);
        n = ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    ::CloseHandle(h);
    if (n == 0 || n >= final.size()) return path;
    final.resize(n);
    // "\\?\C:\dir\file" and "\\?\UNC\server\share\file" back to the usual spelling.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    return Utf8Text(final);
}

}  // namespace

std::string WhyNoFileName(const std::string& target) {
    // NUL alone is the null device, asked for on purpose; any other device name, or NUL with an
    // extension, is a file the user expects to find afterwards.
    const std::string device = WindowsDeviceName(target);
    if (device.empty() || (device == "NUL" && EqualsIgnoreAsciiCase(FileNamePart(target), "NUL"))) {
        return {};
    }
    return "Windows takes the name " + FileNamePart(target) + " for its device " + device +
           ", whatever the extension; choose another name";
}

std::FILE* DuplicateStandardOutput(std::string& reason) {
    const int fd = ::_dup(::_fileno(stdout));
    if (fd >= 0) ::_setmode(fd, _O_BINARY);
    std::FILE* stream = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    const int err = errno;
    if (!stream) {
        if (fd >= 0) ::_close(fd);
        reason = ErrorText(err);
    }
    return stream;
}

TargetEntry Examine(const std::string& target, bool entryItself) {
    TargetEntry entry;
    entry.finalPath = entryItself ? target : FollowLinks(target);
    entry.kind = KindOf(entry.finalPath);
    return entry;
}

std::string WhyNotReplaceable(const std::string& path) {
    // Moving a file over a read-only one would succeed on some file systems.
    DWORD attributes = ::GetFileAttributesW(WideText(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return WindowsErrorText(ERROR_ACCESS_DENIED);
    }
    return {};
}

std::FILE* OpenInPlace(const std::string& path, std::string& reason) {
    std::FILE* stream = OpenFile(path, "wb");
    if (!stream) reason = ErrorText(errno);
    return stream;
}

std::FILE* CreateTempBeside(const std::string& finalPath, bool, std::string& tempPath,
                            EntryHold& hold, std::string& reason) {
    const std::size_t nameStart = NameStart(finalPath);
    const std::string prefix = finalPath.substr(0, nameStart);
    std::string folder = FolderPart(finalPath);
    if (folder.empty()) folder = prefix.empty() ? "." : prefix;
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring temp;
    DWORD failure = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && failure == ERROR_FILE_EXISTS; ++attempt) {
        // A short name of our own, never one made from the target's, so it fits wherever
        // the target's own name fits.
        temp = WideText(prefix + TempFileName(attempt));
        h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        failure = h == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    }
    if (h == INVALID_HANDLE_VALUE) {
        reason = "no temporary file can be created in the folder " + folder + ": " +
                 WindowsErrorText(failure);
        return nullptr;
    }
    const std::string name = Utf8Text(temp);
    RegisterTempFile(name);
    // A second handle on the same opening keeps the file unshared after the stream is closed,
    // until it takes the target's place: no other run's cleanup can remove it meanwhile.
    HANDLE second = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &second, 0, FALSE,
                          DUPLICATE_SAME_ACCESS)) {
        hold.Adopt(second);
    }
    int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    std::FILE* stream = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    if (!stream) {
        reason = ErrorText(errno);
        if (fd >= 0) ::_close(fd);
        hold.Release();
        ::DeleteFileW(temp.c_str());
        UnregisterTempFile(name);
        return nullptr;
    }
    tempPath = name;
    return stream;
}

std::string PutOnDisk(std::FILE* stream, bool isTemp, std::optional<unsigned>,
                      std::optional<FileIdentity>& identity) {
    std::string reason;
    if (std::fflush(stream) != 0 || std::ferror(stream)) reason = ErrorText(errno ? errno : EIO);
    if (reason.empty() && isTemp) {
        HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
        if (!::FlushFileBuffers(h)) reason = WindowsErrorText(::GetLastError());
        BY_HANDLE_FILE_INFORMATION info{};
        if (reason.empty() && ::GetFileInformationByHandle(h, &info)) {
            identity =
                FileIdentity{info.dwVolumeSerialNumber,
                             (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        }
    }
    if (std::fclose(stream) != 0 && reason.empty()) reason = ErrorText(errno ? errno : EIO);
    return reason;
}

std::string KeepEntry(const std::string& path) {
    const std::wstring wide = WideText(path);
    if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    const std::string prefix = path.substr(0, NameStart(path));
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring kept = WideText(prefix + TempFileName(attempt));
        if (::CreateHardLinkW(kept.c_str(), wide.c_str(), nullptr)) {
            std::string name = Utf8Text(kept);
            RegisterTempFile(name);
            return name;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

std::string MoveOver(const std::string& tempPath, const std::string& finalPath, bool noReplace,
                     bool& inTheWay) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything stands at the target.
    const DWORD flags =
        MOVEFILE_WRITE_THROUGH | (noReplace ? 0 : static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING));
    if (::MoveFileExW(WideText(tempPath).c_str(), WideText(finalPath).c_str(), flags)) return {};
    const DWORD code = ::GetLastError();
    inTheWay = noReplace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS);
    return WindowsErrorText(code);
}

std::string MakeMoveDurable(const std::string&) {
    return {};  // MOVEFILE_WRITE_THROUGH returns once the move is on disk
}

void RemoveEntry(const std::string& path) {
    ::DeleteFileW(WideText(path).c_str());
}

}  // namespace brevik::atomic_platform

// AtomicFile on Windows: the temporary file is made with CreateFileW in the target's folder,
// flushed with FlushFileBuffers and moved over the target with MoveFileExW, which replaces
// the old file in one step (never delete, then rename). The shared part of the class is in
// atomic_file.cpp.
#include "core/io/atomic_file.h"

#include <fcntl.h>
#include <io.h>
#include "core/io/windows_api.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace brevik {

namespace {

constexpr std::size_t kStreamBuffer = 1 << 16;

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

Status AtomicFile::OpenTemp() {
    finalPath_ = placement_.entryItself ? target_ : FollowLinks(target_);
    FileKind kind = KindOf(finalPath_);
    if (kind == FileKind::Folder) {
        return Failure("Could not write " + target_ + ": it is a folder");
    }
    if (kind == FileKind::Other && !placement_.entryItself) {
        // A device such as NUL, or a pipe: written directly, never replaced.
        stream_ = OpenFile(finalPath_, "wb");
        if (!stream_) {
            return Failure("Could not write " + target_ + ": " + ErrorText(errno));
        }
        std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
        return {};
    }
    if (kind == FileKind::Regular) {
        // Moving a file over a read-only one would succeed on some file systems; a read-only
        // target is refused here, as writing it in place would be.
        DWORD attributes = ::GetFileAttributesW(WideText(finalPath_).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            return Failure("Could not write " + target_ + ": " +
                           WindowsErrorText(ERROR_ACCESS_DENIED));
        }
    }

    const std::size_t nameStart = NameStart(finalPath_);
    const std::string prefix = finalPath_.substr(0, nameStart);
    std::string folder = FolderPart(finalPath_);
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
        return Failure("Could not write " + target_ +
                       ": no temporary file can be created in the folder " + folder + ": " +
                       WindowsErrorText(failure));
    }
    tempPath_ = Utf8Text(temp);
    RegisterTempFile(tempPath_);
    // A second handle on the same opening keeps the file unshared after the stream is closed,
    // until it takes the target's place: no other run's cleanup can remove it meanwhile.
    HANDLE hold = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &hold, 0, FALSE,
                          DUPLICATE_SAME_ACCESS)) {
        tempHold_.Adopt(hold);
    }
    int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    stream_ = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    if (!stream_) {
        int err = errno;
        if (fd >= 0) ::_close(fd);
        ::DeleteFileW(temp.c_str());
        ForgetTemp();
        return Failure("Could not write " + target_ + ": " + ErrorText(err));
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
    return {};
}

Status AtomicFile::Finish() {
    if (!stream_) {
        return Failure("Could not write " + target_);
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    std::string reason;
    if (std::fflush(stream) != 0 || std::ferror(stream)) reason = ErrorText(errno ? errno : EIO);
    if (reason.empty() && !tempPath_.empty()) {
        HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
        if (!::FlushFileBuffers(h)) reason = WindowsErrorText(::GetLastError());
        BY_HANDLE_FILE_INFORMATION info{};
        if (reason.empty() && ::GetFileInformationByHandle(h, &info)) {
            identity_ =
                FileIdentity{info.dwVolumeSerialNumber,
                             (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        }
    }
    if (std::fclose(stream) != 0 && reason.empty()) reason = ErrorText(errno ? errno : EIO);
    if (!reason.empty()) {
        tempHold_.Release();
        if (!tempPath_.empty()) ::DeleteFileW(WideText(tempPath_).c_str());
        ForgetTemp();
        return Failure("Could not write " + TargetText(target_) + ": " + reason);
    }
    finished_ = true;
    return {};
}

Status AtomicFile::Publish() {
    if (!finished_) {
        return Failure("Could not write " + target_);
    }
    finished_ = false;
    if (tempPath_.empty()) return {};  // a device written in place
    const std::wstring finalWide = WideText(finalPath_);
    if (placement_.keepReplaced && !placement_.noReplace &&
        ::GetFileAttributesW(finalWide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const std::string prefix = finalPath_.substr(0, NameStart(finalPath_));
        for (unsigned attempt = 0; attempt < 100 && keptPath_.empty(); ++attempt) {
            const std::wstring kept = WideText(prefix + TempFileName(attempt));
            if (::CreateHardLinkW(kept.c_str(), finalWide.c_str(), nullptr)) {
                keptPath_ = Utf8Text(kept);
                RegisterTempFile(keptPath_);
            } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything stands at the target.
    const DWORD flags = MOVEFILE_WRITE_THROUGH |
                        (placement_.noReplace ? 0 : static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING));
    std::wstring temp = WideText(tempPath_);
    tempHold_.Release();
    if (!::MoveFileExW(temp.c_str(), finalWide.c_str(), flags)) {
        const DWORD code = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        ForgetTemp();
        DropReplaced();
        const bool inTheWay =
            placement_.noReplace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS);
        return Failure(inTheWay ? target_ + " appeared while Brevik was writing it; " + kInTheWay
                                : "Could not write " + target_ + ": " + WindowsErrorText(code));
    }
    ForgetTemp();
    published_ = true;
    // Held only now: an open handle on the file would keep the move from replacing it.
    if (!keptPath_.empty()) keptHold_.Hold(keptPath_);
    return {};
}

void AtomicFile::DropReplaced() {
    keptHold_.Release();
    if (keptPath_.empty()) return;
    ::DeleteFileW(WideText(keptPath_).c_str());
    UnregisterTempFile(keptPath_);
    keptPath_.clear();
}

void AtomicFile::Abort() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    finished_ = false;
    tempHold_.Release();
    if (!tempPath_.empty()) {
        ::DeleteFileW(WideText(tempPath_).c_str());
        ForgetTemp();
    }
}

}  // namespace brevik

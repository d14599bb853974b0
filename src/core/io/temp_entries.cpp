#include "core/io/temp_entries.h"

#ifdef _WIN32
#include "core/io/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "core/io/file_system.h"

namespace brevik {

namespace {

constexpr std::string_view kFilePrefix = ".brevik-";
constexpr std::string_view kFolderMark = ".brevik-tmp-";
constexpr std::size_t kRandomLength = 10;
constexpr std::size_t kNameMax = 255;

// Ten letters and digits. An exclusive create makes a clash harmless; the randomness only
// keeps clashes rare.
std::string RandomPart(unsigned attempt) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (std::uint64_t{attempt} * 0x9E3779B97F4A7C15ull);
#ifdef _WIN32
    seed ^= std::uint64_t{::GetCurrentProcessId()} << 20;
    LARGE_INTEGER counter;
    if (::QueryPerformanceCounter(&counter)) seed ^= static_cast<std::uint64_t>(counter.QuadPart);
#else
    seed ^= static_cast<std::uint64_t>(::getpid()) << 32;
#if !defined(__EMSCRIPTEN__)
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof random)) {
        seed ^= random;
    }
#endif
#endif
    std::string part;
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        part += kLetters[(seed >> 33) % 36];
    }
    return part;
}

bool IsRandomPart(std::string_view text) {
    if (text.size() != kRandomLength) return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::filesystem::path NativePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// Calls `found` for each entry of the folder with a name of ours: a regular file named as a
// temporary file, or a folder (never a link) named as a temporary folder (`tree`).
template <typename Found>
void ForEachTempEntry(const std::string& folder, Found found) {
    std::error_code ec;
    std::filesystem::directory_iterator it(NativePath(folder), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = Utf8Name(it->path());
        std::error_code statusError;
        const std::filesystem::file_status status = it->symlink_status(statusError);
        if (statusError) continue;
        if (std::filesystem::is_regular_file(status) && IsTempFileName(name)) {
            found(it->path(), false);
        } else if (std::filesystem::is_directory(status) && IsTempFolderName(name)) {
            found(it->path(), true);
        }
    }
}

}  // namespace

std::string TempFileName(unsigned attempt) {
    return std::string(kFilePrefix) + RandomPart(attempt);
}

std::string TempFolderName(const std::string& name, unsigned attempt) {
    // The folder's own name tells the user what it was; a name that would grow too long for
    // the file system is left out.
    std::string full = "." + name + std::string(kFolderMark) + RandomPart(attempt);
    if (full.size() > kNameMax) full = std::string(kFolderMark) + RandomPart(attempt);
    return full;
}

bool IsTempFileName(std::string_view name) {
    return name.size() == kFilePrefix.size() + kRandomLength &&
           name.substr(0, kFilePrefix.size()) == kFilePrefix &&
           IsRandomPart(name.substr(kFilePrefix.size()));
}

bool IsTempFolderName(std::string_view name) {
    const std::size_t tail = kFolderMark.size() + kRandomLength;
    return name.size() >= tail && name.front() == '.' &&
           name.substr(name.size() - tail, kFolderMark.size()) == kFolderMark &&
           IsRandomPart(name.substr(name.size() - kRandomLength));
}

#ifndef _WIN32

FolderInUse::FolderInUse(const std::string& folder) {
#ifndef __EMSCRIPTEN__
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Waits only while a cleanup runs, which holds the lock for a moment.
    while (fd_ >= 0 && ::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
    }
#else
    (void)folder;
#endif
}

FolderInUse::~FolderInUse() {
    if (fd_ >= 0) ::close(fd_);
}

void EntryHold::Hold(const std::string&) {}
void EntryHold::Adopt(void*) {}
void EntryHold::Release() {}

void RemoveStaleTempEntries(const std::string& folder) {
#ifndef __EMSCRIPTEN__
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Every run with temporary entries here holds the lock shared: taken alone, no live run's
    // entry is here, and none can make one until it is let go.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ForEachTempEntry(folder, [](const std::filesystem::path& path, bool tree) {
            std::error_code ec;
            if (tree) {
                std::filesystem::remove_all(path, ec);
            } else {
                std::filesystem::remove(path, ec);
            }
        });
    }
    ::close(fd);
#else
    // The page's own file system has one writer, which cannot crash without losing it all.
    (void)folder;
#endif
}

#else

FolderInUse::FolderInUse(const std::string&) {}
FolderInUse::~FolderInUse() = default;

void EntryHold::Hold(const std::string& path) {
    Release();
    // Read access: a cleanup, which asks for the entry with no sharing at all, cannot have it
    // while this handle is open. This run's own moves and removals share with it.
    HANDLE h = ::CreateFileW(WideText(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

void EntryHold::Adopt(void* handle) {
    Release();
    handle_ = handle;
}

void EntryHold::Release() {
    if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

namespace {

// Opens an entry for deletion with no sharing at all: fails while any process holds it open.
HANDLE OpenAlone(const std::filesystem::path& path) {
    return ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

void DeleteByHandle(HANDLE h) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
}

}  // namespace

void RemoveStaleTempEntries(const std::string& folder) {
    ForEachTempEntry(folder, [](const std::filesystem::path& path, bool tree) {
        std::error_code ec;
        // A live run holds its entries open; only one nobody holds is a crashed run's. A live
        // run's temporary name is new and never held again once let go, so a folder found
        // alone stays a crashed run's while it is taken apart.
        HANDLE h = OpenAlone(path);
        if (h == INVALID_HANDLE_VALUE) return;
        if (tree) {
            ::CloseHandle(h);
            std::filesystem::remove_all(path, ec);
            return;
        }
        DeleteByHandle(h);
        ::CloseHandle(h);
    });
}

#endif

FolderInUse::FolderInUse(FolderInUse&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderInUse& FolderInUse::operator=(FolderInUse&& other) noexcept {
    if (this != &other) {
        FolderInUse gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace brevik

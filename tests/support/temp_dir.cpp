/*
 * Test helpers for building file fixtures: a temporary folder that deletes itself, whole-file byte
 * and text reads and writes, an existence check, one-level folder creation, setting a file's size
 * without writing it, and a guard that makes a file unwritable for its lifetime. Paths cross every
 * function as UTF-8 std::string, turned into std::filesystem::path by FsPath and back by Utf8, so
 * non-ASCII names behave the same on Windows and elsewhere. An immutable file cannot be removed,
 * so an Immutable has to end before the TempDir holding its file; declaring it after the TempDir
 * gives that order.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "core/io/windows_api.h"

// It builds on the types windows.h defines, so it comes after it.
#include <winioctl.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#ifdef _WIN32
#include <random>
#endif

namespace brevik::test {

namespace fs = std::filesystem;

namespace {

// Copies the bytes of u8string() because path::string() on Windows converts to the active code
// page rather than UTF-8.
std::string Utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace

// Only Windows changes anything, for example "a/b/c" becomes "a\b\c"; elsewhere the text comes
// back unchanged.
std::string Native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// Building from a u8string makes the text read as UTF-8 whatever the locale or code page.
fs::path FsPath(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

TempDir::TempDir() {
#ifdef _WIN32
    std::random_device random;
    std::uniform_int_distribution<int> letter(0, 25);
    // Windows has no mkdtemp, so this tries up to 100 random six-letter names. create_directory
    // returns false for a name that already exists, so a collision just moves on to another of the
    // 26^6 (about 309 million) names.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "brevik-test-";
        for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + letter(random));
        fs::path candidate = fs::temp_directory_path() / name;
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = Utf8(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    // mkdtemp replaces the trailing XXXXXX in place, which needs the writable buffer
    // std::string::data() gives since C++17; the returned pointer points into pattern.
    std::string pattern = (fs::temp_directory_path() / "brevik-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("cannot create a temporary folder");
    path_ = made;
#endif
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failure leaves the folder
    // behind.
    fs::remove_all(FsPath(path_), ec);
}

std::vector<std::string> TempDir::Entries() const {
    return test::Entries(path_);
}

// Lists only the folder's own entries, not what is below them. Sorting makes comparisons
// independent of directory order. Throws filesystem_error when the folder cannot be read.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FsPath(folder)))
        names.push_back(Utf8(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // trunc replaces any existing content; the stream state checked below covers both a failed
    // open and a failed write.
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + path);
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
    auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing; an error leaves
    // a status that exists() reports as false.
    return fs::exists(fs::symlink_status(FsPath(path), ec));
}

void MakeFolder(const std::string& path) {
    // create_directory throws on errors such as a missing parent, and returns false when the
    // folder is already there, which is turned into a throw.
    if (!fs::create_directory(FsPath(path))) throw std::runtime_error("folder exists: " + path);
}

void SetFileSize(const std::string& path, std::uint64_t size) {
#ifdef _WIN32
    // Share mode 0 opens the file exclusively. SetEndOfFile cuts or extends the file to the
    // position set by SetFilePointerEx, so the two calls must run in this order.
    HANDLE h = ::CreateFileW(FsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    DWORD returned = 0;
    // Sparse where the file system can; extending the file writes nothing either way.
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    bool ok = ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
    ::CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot set the size of " + path);
#else
    // truncate shrinks the file or extends it, and the new bytes read as zeros.
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
        throw std::runtime_error("cannot set the size of " + path);
    }
#endif
}

#ifdef _WIN32
Immutable::Immutable(std::string path) : path_(std::move(path)) {
    DWORD attributes = ::GetFileAttributesW(FsPath(path_).c_str());
    // Adds the read-only bit and keeps the other attributes; ok_ stays false when they cannot be
    // read or set.
    ok_ = attributes != INVALID_FILE_ATTRIBUTES &&
          ::SetFileAttributesW(FsPath(path_).c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

Immutable::~Immutable() {
    if (!ok_) return;
    // Attributes are read again so that other changes made meanwhile survive; only the read-only
    // bit is cleared.
    DWORD attributes = ::GetFileAttributesW(FsPath(path_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributesW(FsPath(path_).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
}
#else
Immutable::Immutable(std::string path) : path_(std::move(path)) {
    // chattr exits with 0 only when the flag was set; stderr is discarded so a file system without
    // the flag fails quietly and leaves ok_ false.
    std::string cmd = "chattr +i '" + path_ + "' 2>/dev/null";
    ok_ = std::system(cmd.c_str()) == 0;
}

Immutable::~Immutable() {
    // Runs only when the constructor set the flag.
    if (ok_) std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str());
}
#endif

}  // namespace brevik::test

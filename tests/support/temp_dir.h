#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brevik::test {

// Path text with every "/" turned into the platform's separator ("\" on Windows), so that
// expected paths are spelt as the code under test spells them.
std::string Native(std::string path);

// A std::filesystem::path from UTF-8 path text, on every platform.
std::filesystem::path FsPath(const std::string& path);

// A fresh folder in the system's temporary folder, removed with everything in it when the
// test ends.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a name by the native separator ("a/b" becomes "a\b" on Windows).
    std::string operator/(const std::string& name) const { return path_ + Native("/" + name); }
    // Names of the files in the folder, sorted (to see that nothing stray was left).
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
};

// Names of the files in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);
// Creates one folder level; throws when it cannot.
void MakeFolder(const std::string& path);
// Sets the size of an existing file without writing its bytes: a sparse file on the file
// systems the tests run on, so gigabytes cost no disk. Throws when it cannot.
void SetFileSize(const std::string& path, std::uint64_t size);

// Makes a file unwritable even for root (chattr +i on Linux; the read-only attribute on
// Windows) for the life of the object. Skips when the file system does not support it; `ok`
// tells.
class Immutable {
  public:
    explicit Immutable(std::string path);
    ~Immutable();
    bool ok() const { return ok_; }

  private:
    std::string path_;
    bool ok_ = false;
};

}  // namespace brevik::test

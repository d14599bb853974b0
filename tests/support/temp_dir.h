#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevik::test {

// A fresh folder under /tmp, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a name.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names of the files in the folder, sorted (to see that nothing stray was left).
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);

// Makes a file immutable (even root cannot write, rename over or remove it) for the life of
// the object. Skips when the file system does not support it; `ok` tells.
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

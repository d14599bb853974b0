#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace brevik {

// Raised when a settings or project file cannot be written. It ends the command that wrote,
// and the application's error report shows its text.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path)
        : std::runtime_error("Unable to write to " + path), path_(path) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// No settings or project file comes near this; a device such as /dev/zero never ends.
inline constexpr std::size_t kMaxIniBytes = 16u << 20;

// An INI text file: sections and keys match without regard to case and keep their order and
// spelling; other sections, keys and comments survive a save. Values with blanks at either
// end, or wrapped in double quotes, are written quoted so that they read back unchanged.
class IniFile {
public:
    enum class LoadResult { Loaded, Missing, Unreadable };

    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads the file; a missing file leaves the object empty. A file larger than kMaxIniBytes,
    // or holding a NUL byte (no text file does; it would end every value early), is
    // unreadable. `error` says why a file that exists could not be read.
    LoadResult Load(const std::string& path, std::string* error = nullptr);
    void LoadText(const std::string& text);

    // The whole value, or "" when the section or key is missing.
    std::string Read(const std::string& section, const std::string& key) const;
    bool HasSection(const std::string& section) const;
    // Replaces the value where the key stands, or adds it at the end of its section.
    void Write(const std::string& section, const std::string& key, const std::string& value);

    std::string ToText() const;
    // Writes the file atomically; throws IniWriteError when it cannot be written.
    void Save(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brevik

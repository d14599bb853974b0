#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/byte_source.h"
#include "core/io/path_text.h"
#include "core/status.h"

namespace brevik {

// Raised when a settings or project file cannot be written. It ends the command that wrote,
// and the application's error report shows its text.
// The text is the program's own, "Unable to write to " and the file; the reason (the system's,
// or a value that cannot be stored) comes apart, so each side shows it in its own way.
class IniWriteError : public std::runtime_error {
  public:
    explicit IniWriteError(const std::string& path, std::string reason = "")
        : std::runtime_error("Unable to write to " + TextForMessage(path)),
          path_(path),
          reason_(std::move(reason)) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string path_;
    std::string reason_;
};

// Why `value` cannot stand as a value of an INI file (a line break or carriage return would
// start a new line, a NUL would end it early), in words after "it holds"; empty when it can.
std::string UnstorableIniValue(const std::string& value);

// No settings or project file comes near this; a device such as /dev/zero never ends.
inline constexpr std::size_t kMaxIniBytes = 16u << 20;

// What reading an INI file came to. A file that is not there is no failure: it reads as an
// empty one, and `missing` tells it apart. `status` fails only for a file that is there and
// cannot be read (a folder, no permission, an I/O error, larger than kMaxIniBytes, a NUL byte);
// its text is the reason alone ("it is a folder"), without the file's name, for the caller to
// put into a message of its own.
struct [[nodiscard]] IniRead {
    Status status;
    bool missing = false;

    // The file was there and read.
    bool loaded() const { return status.ok() && !missing; }
};

// An INI text file: sections and keys match without regard to case and keep their order and
// spelling; other sections, keys and comments survive a save. Values with blanks at either
// end, or wrapped in double quotes, are written quoted so that they read back unchanged.
class IniFile {
  public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads the file; a missing file leaves the object empty. A file larger than kMaxIniBytes,
    // or holding a NUL byte (no text file does; it would end every value early), is
    // unreadable: the failure says why.
    IniRead Load(const std::string& path);
    // Reads only `keys` of `section` (any letter case; the section is there, empty, when the
    // file has it), as Load would read them. The other lines are skipped, not parsed, so a
    // file of millions of other keys costs no more memory than its text.
    IniRead LoadKeys(const std::string& path, const std::string& section,
                     const std::vector<std::string>& keys);
    // The same for a text from any source (bytes in memory are never missing).
    IniRead Load(ByteSource& source);
    IniRead LoadKeys(ByteSource& source, const std::string& section,
                     const std::vector<std::string>& keys);
    void LoadText(const std::string& text);

    // The whole value, or "" when the section or key is missing.
    std::string Read(const std::string& section, const std::string& key) const;
    bool HasSection(const std::string& section) const;
    // True when the section holds the key, even with an empty value.
    bool HasKey(const std::string& section, const std::string& key) const;
    // Replaces the value where the key stands, or adds it at the end of its section. A value
    // a file cannot hold is remembered, and Save then refuses to write anything.
    void Write(const std::string& section, const std::string& key, const std::string& value);

    std::string ToText() const;
    // Why Save would refuse to write (a value it cannot store, named); empty when it would not.
    const std::string& Unstorable() const;
    // Writes the file atomically; throws IniWriteError when it cannot be written, with the
    // reason, and before anything is written when a value cannot be stored.
    void Save(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole text of an INI file, read as IniFile::Load reads it (within kMaxIniBytes, no NUL);
// `text` is empty for a missing file.
IniRead ReadIniText(const std::string& path, std::string& text);
// The same for any source; a failure to read it says so in the source's words.
IniRead ReadIniText(ByteSource& source, std::string& text);

// `text` with the values of `keys` in `section` replaced, line by line: a key keeps its place
// and spelling (a second line of the same key goes), a missing key is added at the end of the
// section, a missing section at the end of the text. Every other line stays as it is, so a
// text of millions of keys costs no more than its size. Values must be storable.
std::string ReplaceIniValues(std::string_view text, const std::string& section,
                             const std::vector<std::string>& keys,
                             const std::vector<std::string>& values);

// `text` with every section of `other` that it lacks (names in any letter case) added at its
// end, each as `other` writes it: its header, keys and comments.
std::string IniTextWithSectionsOf(std::string_view text, std::string_view other);

}  // namespace brevik

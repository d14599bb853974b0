#include "core/io/ini_file.h"

// Header-only: the implementation is compiled here, so nothing links the ICU libraries
// that the packaged SimpleIni library drags in (they would slow every brevik-cli start).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

struct IniFile::Impl {
    CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false};
    std::string unstorable;  // the first value written that a file cannot hold, said why
    Impl() {
        ini.SetQuotes(true);
        ini.SetSpaces(false);
    }
};

namespace {

// SimpleIni strips one pair of surrounding double quotes when it reads a value, but only adds
// them on save for values with blanks at either end. A value that is itself quoted would lose
// its quotes, so both kinds are quoted here.
bool NeedsQuotes(const std::string& v) {
    if (v.empty()) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(v.front()) || blank(v.back())) return true;
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// What no INI text holds: a NUL byte would end every value early.
IniRead CheckIniText(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        return {Failure("it holds a NUL byte, so it is no text file")};
    }
    return {};
}

// Reads the whole file as a stream, so a FIFO or a file that grows works like a plain file.
IniRead ReadWholeFile(const std::string& path, std::string& text) {
    FileKind kind = KindOf(path);
    if (kind == FileKind::Missing) return {.status = {}, .missing = true};
    if (kind == FileKind::Folder) return {Failure("it is a folder")};
    std::FILE* f = OpenFile(path, "rb");
    if (!f) return {Failure(ErrorText(errno))};
    char buffer[1 << 14];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        if (text.size() > kMaxIniBytes) {
            std::fclose(f);
            return {Failure("it is larger than 16 MiB")};
        }
    }
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (failed) return {Failure(ErrorText(err))};
    return CheckIniText(text);
}

// CR LF line ends turned into LF.
std::string UnixLineEnds(const std::string& text) {
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    return lf;
}

}  // namespace

IniFile::IniFile() : impl_(std::make_unique<Impl>()) {}
IniFile::~IniFile() = default;

IniRead IniFile::Load(const std::string& path) {
    std::string text;
    IniRead read = ReadWholeFile(path, text);
    if (read.loaded()) LoadText(text);
    return read;
}

namespace {

// One entry of an INI text as the INI reader finds it: a section header or a key with its
// value, and where its text lies.
struct IniEntry {
    enum class Kind { Section, Key } kind;
    std::string_view name;  // the section's or the key's, trimmed
    std::size_t begin = 0;  // the entry's first character
    std::size_t end = 0;    // the end of its line (before the line break)
};

bool IniSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IniLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::string_view TrimmedRight(std::string_view text) {
    while (!text.empty() && IniSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Calls each(entry) for every entry of `text`, walking it exactly as the INI reader does:
// blanks and line breaks between entries are skipped; a line whose first character is ";" or
// "#" is a comment; "[" and the blanks or line breaks after it open a header that ends at "]"
// on the same line as its name, the rest of that line ignored; a key line has an "=", the key
// is what stands before it and the value the rest of the line. A header without its "]" puts
// the keys after it into a section whose name no one can give ("\n" stands for it here).
template <typename Each>
void ScanIni(std::string_view text, Each each) {
    const std::size_t n = text.size();
    std::size_t p = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte-order mark
    auto toLineEnd = [&] {
        while (p < n && !IniLineEnd(text[p])) ++p;
    };
    while (p < n) {
        while (p < n && IniSpace(text[p])) ++p;
        if (p >= n) break;
        const std::size_t begin = p;
        if (text[p] == ';' || text[p] == '#') {
            toLineEnd();
            continue;
        }
        if (text[p] == '[') {
            ++p;
            while (p < n && IniSpace(text[p])) ++p;
            const std::size_t nameStart = p;
            while (p < n && text[p] != ']' && !IniLineEnd(text[p])) ++p;
            if (p >= n || text[p] != ']') {
                each(IniEntry{IniEntry::Kind::Section, "\n", begin, p});
                continue;
            }
            const std::string_view name = TrimmedRight(text.substr(nameStart, p - nameStart));
            toLineEnd();
            each(IniEntry{IniEntry::Kind::Section, name, begin, p});
            continue;
        }
        while (p < n && text[p] != '=' && !IniLineEnd(text[p])) ++p;
        if (p >= n || text[p] != '=') continue;  // no "=": not a key
        const std::string_view key = TrimmedRight(text.substr(begin, p - begin));
        toLineEnd();
        if (key.empty()) continue;  // "=value" has no key
        each(IniEntry{IniEntry::Kind::Key, key, begin, p});
    }
}

// Index of `key` among `keys` (any letter case), or -1.
int KeyIndex(std::string_view key, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (EqualsIgnoreAsciiCase(key, keys[i])) return static_cast<int>(i);
    }
    return -1;
}

// The entries of `text` that give `keys` of `section` their values, under one header for the
// section when the file has it.
std::string KeyLines(std::string_view text, const std::string& section,
                     const std::vector<std::string>& keys) {
    std::string kept;
    bool seen = false;
    bool inside = false;
    ScanIni(text, [&](const IniEntry& entry) {
        if (entry.kind == IniEntry::Kind::Section) {
            inside = EqualsIgnoreAsciiCase(entry.name, section);
            if (inside && !seen) kept += "[" + section + "]\n";
            seen = seen || inside;
        } else if (inside && KeyIndex(entry.name, keys) >= 0) {
            kept.append(text.substr(entry.begin, entry.end - entry.begin)).append("\n");
        }
    });
    return kept;
}

}  // namespace

IniRead IniFile::LoadKeys(const std::string& path, const std::string& section,
                          const std::vector<std::string>& keys) {
    std::string text;
    IniRead read = ReadWholeFile(path, text);
    if (read.loaded()) LoadText(KeyLines(text, section, keys));
    return read;
}

IniRead IniFile::LoadKeys(ByteSource& source, const std::string& section,
                          const std::vector<std::string>& keys) {
    std::string text;
    IniRead read = ReadIniText(source, text);
    if (read.loaded()) LoadText(KeyLines(text, section, keys));
    return read;
}

IniRead IniFile::Load(ByteSource& source) {
    std::string text;
    IniRead read = ReadIniText(source, text);
    if (read.loaded()) LoadText(text);
    return read;
}

const std::string& IniFile::Unstorable() const {
    return impl_->unstorable;
}

IniRead ReadIniText(ByteSource& source, std::string& text) {
    text.clear();
    std::vector<std::uint8_t> bytes;
    if (Status read = ReadUpTo(source, bytes, kMaxIniBytes + 1); !read) return {read};
    if (bytes.size() > kMaxIniBytes) return {Failure("it is larger than 16 MiB")};
    text.assign(bytes.begin(), bytes.end());
    return CheckIniText(text);
}

IniRead ReadIniText(const std::string& path, std::string& text) {
    text.clear();
    return ReadWholeFile(path, text);
}

std::string ReplaceIniValues(std::string_view text, const std::string& section,
                             const std::vector<std::string>& keys,
                             const std::vector<std::string>& values) {
    std::string out;
    std::vector<bool> written(keys.size(), false);
    auto keyLine = [&](std::string_view key, std::size_t i) {
        const std::string& v = values[i];
        return std::string(key) + "=" + (NeedsQuotes(v) ? "\"" + v + "\"" : v);
    };
    // The keys not written yet, each on a line of its own, at the end of what `out` holds.
    auto addMissing = [&] {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (written[i]) continue;
            if (!out.empty() && !IniLineEnd(out.back())) out += '\n';
            out += keyLine(keys[i], i) + "\n";
            written[i] = true;
        }
    };
    std::size_t copied = 0;  // text up to here is in `out`
    auto copyTo = [&](std::size_t at) {
        out.append(text.substr(copied, at - copied));
        copied = at;
    };
    bool seen = false;
    bool inside = false;
    ScanIni(text, [&](const IniEntry& entry) {
        if (entry.kind == IniEntry::Kind::Section) {
            // New keys go to the end of the first section of that name, as the INI writer puts
            // them: just before the next header.
            copyTo(entry.begin);
            if (inside) addMissing();
            inside = EqualsIgnoreAsciiCase(entry.name, section);
            seen = seen || inside;
            return;
        }
        const int i = inside ? KeyIndex(entry.name, keys) : -1;
        if (i < 0) return;
        const auto at = static_cast<std::size_t>(i);
        copyTo(entry.begin);
        copied = entry.end;
        if (!written[at]) {
            out += keyLine(entry.name, at);  // the key keeps its spelling
            written[at] = true;
            return;
        }
        // A key given twice keeps only its first line; the second goes with its line break.
        if (text.substr(copied, 2) == "\r\n") {
            copied += 2;
        } else if (copied < text.size() && IniLineEnd(text[copied])) {
            ++copied;
        }
    });
    copyTo(text.size());
    if (inside) addMissing();
    if (!seen) {
        if (!out.empty() && !IniLineEnd(out.back())) out += '\n';
        out += "[" + section + "]\n";
        addMissing();
    }
    return out;
}

void IniFile::LoadText(const std::string& text) {
    // Windows line ends are read like Unix ones, comments included.
    std::string lf = UnixLineEnds(text);
    impl_->ini.Reset();
    impl_->unstorable.clear();
    impl_->ini.LoadData(lf.data(), lf.size());
}

std::string IniFile::Read(const std::string& section, const std::string& key) const {
    const char* value = impl_->ini.GetValue(section.c_str(), key.c_str(), "");
    return value ? value : "";
}

bool IniFile::HasSection(const std::string& section) const {
    return impl_->ini.GetSection(section.c_str()) != nullptr;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::string UnstorableIniValue(const std::string& value) {
    if (value.find('\n') != std::string::npos) return "a line break";
    if (value.find('\r') != std::string::npos) return "a carriage return";
    if (value.find('\0') != std::string::npos) return "a NUL byte";
    return "";
}

void IniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    if (const std::string why = UnstorableIniValue(value);
        !why.empty() && impl_->unstorable.empty()) {
        impl_->unstorable = "the value of " + key + " holds " + why +
                            ", which an INI file cannot store: " + TextForMessage(value);
    }
    impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

std::string IniFile::ToText() const {
    // Quote the values that need it for the save only; the object keeps reporting them as
    // they were written.
    CSimpleIniA& ini = impl_->ini;
    std::vector<std::tuple<std::string, std::string, std::string>> quoted;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto& key : keys) {
            std::string value = ini.GetValue(section.pItem, key.pItem, "");
            if (NeedsQuotes(value)) quoted.emplace_back(section.pItem, key.pItem, value);
        }
    }
    for (const auto& [section, key, value] : quoted) {
        ini.SetValue(section.c_str(), key.c_str(), ("\"" + value + "\"").c_str());
    }
    std::string out;
    ini.Save(out, /*addSignature=*/false);
#ifdef _WIN32
    // SimpleIni ends its lines with CR LF on Windows. Brevik writes the same file on every
    // platform, and reads either kind of line end.
    out = UnixLineEnds(out);
#endif
    for (const auto& [section, key, value] : quoted) {
        ini.SetValue(section.c_str(), key.c_str(), value.c_str());
    }
    return out;
}

void IniFile::Save(const std::string& path) const {
    if (!impl_->unstorable.empty()) throw IniWriteError(path, impl_->unstorable);
    if (Status written = WriteFileAtomically(path, ToText()); !written) {
        // The writer's text names the file first; the reason is what follows it.
        const std::string& error = written.error();
        const std::string named = "Could not write " + path + ": ";
        throw IniWriteError(path, error.rfind(named, 0) == 0 ? error.substr(named.size()) : error);
    }
}

std::string IniTextWithSectionsOf(std::string_view text, std::string_view other) {
    std::vector<std::string> names;
    ScanIni(text, [&](const IniEntry& entry) {
        if (entry.kind == IniEntry::Kind::Section) names.emplace_back(entry.name);
    });
    // Where each section of `other` begins, and its name.
    std::vector<std::pair<std::size_t, std::string_view>> sections;
    ScanIni(other, [&](const IniEntry& entry) {
        if (entry.kind == IniEntry::Kind::Section) sections.emplace_back(entry.begin, entry.name);
    });
    std::string out(text);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto [begin, name] = sections[i];
        // A header without its "]" names a section no one can read.
        if (name == "\n" || KeyIndex(name, names) >= 0) continue;
        const std::size_t end = i + 1 < sections.size() ? sections[i + 1].first : other.size();
        if (!out.empty() && !IniLineEnd(out.back())) out += '\n';
        out.append(other.substr(begin, end - begin));
    }
    return out;
}

}  // namespace brevik

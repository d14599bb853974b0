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

// Reads the whole file as a stream, so a FIFO or a file that grows works like a plain file.
IniFile::LoadResult ReadWholeFile(const std::string& path, std::string& text, std::string* error) {
    FileKind kind = KindOf(path);
    if (kind == FileKind::Missing) return IniFile::LoadResult::Missing;
    if (kind == FileKind::Folder) {
        if (error) *error = "it is a folder";
        return IniFile::LoadResult::Unreadable;
    }
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        if (error) *error = ErrorText(errno);
        return IniFile::LoadResult::Unreadable;
    }
    char buffer[1 << 14];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        if (text.size() > kMaxIniBytes) {
            std::fclose(f);
            if (error) *error = "it is larger than 16 MiB";
            return IniFile::LoadResult::Unreadable;
        }
    }
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (failed) {
        if (error) *error = ErrorText(err);
        return IniFile::LoadResult::Unreadable;
    }
    if (text.find('\0') != std::string::npos) {
        if (error) *error = "it holds a NUL byte, so it is no text file";
        return IniFile::LoadResult::Unreadable;
    }
    return IniFile::LoadResult::Loaded;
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

IniFile::LoadResult IniFile::Load(const std::string& path, std::string* error) {
    std::string text;
    LoadResult result = ReadWholeFile(path, text, error);
    if (result == LoadResult::Loaded) LoadText(text);
    return result;
}

namespace {

bool IniBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IniBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IniBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One line as the INI reader sees it: a section header is "[name]" on one line, a key line
// has an "=" and the key is what stands before it; anything else (comments, blank lines) is
// neither.
struct IniLine {
    enum class Kind { Section, Key, Other } kind = Kind::Other;
    std::string_view name;  // the section's or the key's, trimmed
};

IniLine ClassifyIniLine(std::string_view line) {
    const std::string_view body = Trimmed(line);
    if (!body.empty() && body.front() == '[') {
        const std::size_t close = body.find(']');
        // The INI reader takes the keys after a header without its "]" into a section that
        // has no name anyone can give: they belong to no section asked for.
        if (close == std::string_view::npos) return {IniLine::Kind::Section, "\n"};
        return {IniLine::Kind::Section, Trimmed(body.substr(1, close - 1))};
    }
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos || body.front() == ';' || body.front() == '#') return {};
    return {IniLine::Kind::Key, Trimmed(body.substr(0, equals))};
}

// Calls `each(line, kind, name, inSection)` for every line of `text`, inSection telling
// whether the line lies in a section named `section` (any letter case). The INI reader ends a
// line at a carriage return too.
template <typename Each>
void ForEachIniLine(std::string_view text, const std::string& section, Each each) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);  // a byte-order mark
    bool inside = false;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const IniLine parsed = ClassifyIniLine(line);
        if (parsed.kind == IniLine::Kind::Section) {
            inside = EqualsIgnoreAsciiCase(parsed.name, section);
        }
        each(line, parsed, inside);
    }
}

// Index of `key` among `keys` (any letter case), or -1.
int KeyIndex(std::string_view key, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (EqualsIgnoreAsciiCase(key, keys[i])) return static_cast<int>(i);
    }
    return -1;
}

// The lines of `text` that give `keys` of `section` their values, under one header for the
// section when the file has it.
std::string KeyLines(std::string_view text, const std::string& section,
                     const std::vector<std::string>& keys) {
    std::string kept;
    bool seen = false;
    ForEachIniLine(text, section, [&](std::string_view line, const IniLine& parsed, bool inside) {
        if (parsed.kind == IniLine::Kind::Section && inside && !seen) {
            kept += "[" + section + "]\n";
            seen = true;
        } else if (parsed.kind == IniLine::Kind::Key && inside &&
                   KeyIndex(parsed.name, keys) >= 0) {
            kept.append(line).append("\n");
        }
    });
    return kept;
}

}  // namespace

IniFile::LoadResult IniFile::LoadKeys(const std::string& path, const std::string& section,
                                      const std::vector<std::string>& keys, std::string* error) {
    std::string text;
    LoadResult result = ReadWholeFile(path, text, error);
    if (result == LoadResult::Loaded) LoadText(KeyLines(text, section, keys));
    return result;
}

const std::string& IniFile::Unstorable() const {
    return impl_->unstorable;
}

IniFile::LoadResult ReadIniText(const std::string& path, std::string& text, std::string* error) {
    text.clear();
    return ReadWholeFile(path, text, error);
}

std::string ReplaceIniValues(std::string_view text, const std::string& section,
                             const std::vector<std::string>& keys,
                             const std::vector<std::string>& values) {
    std::string out;
    std::vector<bool> written(keys.size(), false);
    auto keyLine = [&](std::string_view key, std::size_t i) {
        const std::string& v = values[i];
        return std::string(key) + "=" + (NeedsQuotes(v) ? "\"" + v + "\"" : v) + "\n";
    };
    auto missingKeys = [&] {
        std::string lines;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!written[i]) lines += keyLine(keys[i], i);
            written[i] = true;
        }
        return lines;
    };
    bool seen = false;
    bool wasInside = false;
    ForEachIniLine(text, section, [&](std::string_view line, const IniLine& parsed, bool inside) {
        // New keys go to the end of the first section of that name, as the INI writer puts them.
        if (wasInside && !inside) out += missingKeys();
        wasInside = inside;
        seen = seen || inside;
        if (parsed.kind == IniLine::Kind::Key && inside) {
            if (const int i = KeyIndex(parsed.name, keys); i >= 0) {
                const auto at = static_cast<std::size_t>(i);
                if (!written[at]) out += keyLine(parsed.name, at);  // its own spelling stays
                written[at] = true;
                return;  // a key given twice keeps only its first line
            }
        }
        out.append(line).append("\n");
    });
    if (wasInside) out += missingKeys();
    if (!seen) out += "[" + section + "]\n" + missingKeys();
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
    std::string error;
    if (!WriteFileAtomically(path, ToText(), &error)) {
        // The writer's text names the file first; the reason is what follows it.
        const std::string named = "Could not write " + path + ": ";
        throw IniWriteError(path, error.rfind(named, 0) == 0 ? error.substr(named.size()) : error);
    }
}

}  // namespace brevik

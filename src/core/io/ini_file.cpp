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

void IniFile::LoadText(const std::string& text) {
    // Windows line ends are read like Unix ones, comments included.
    std::string lf = UnixLineEnds(text);
    impl_->ini.Reset();
    impl_->ini.LoadData(lf.data(), lf.size());
}

std::string IniFile::Read(const std::string& section, const std::string& key) const {
    const char* value = impl_->ini.GetValue(section.c_str(), key.c_str(), "");
    return value ? value : "";
}

bool IniFile::HasSection(const std::string& section) const {
    return impl_->ini.GetSection(section.c_str()) != nullptr;
}

void IniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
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
    std::string error;
    if (!WriteFileAtomically(path, ToText(), &error)) throw IniWriteError(path);
}

}  // namespace brevik

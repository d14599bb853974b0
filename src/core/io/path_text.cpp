#include "core/io/path_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

namespace brevik {

bool IsFolderSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

namespace {

// Index just after the last character that ends a folder or drive name.
std::size_t NameStart(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        char c = path[i - 1];
#ifdef _WIN32
        if (c == ':') return i;
#endif
        if (IsFolderSeparator(c)) return i;
    }
    return 0;
}

std::size_t ExtensionStart(std::string_view path) {
    std::size_t nameStart = NameStart(path);
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart) return path.size();
    return dot;
}

}  // namespace

bool IsRootedPath(std::string_view path) {
    if (!path.empty() && IsFolderSeparator(path[0])) return true;
#ifdef _WIN32
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
#else
    return false;
#endif
}

std::string WindowsDeviceName(std::string_view path) {
    std::string_view base = path.substr(NameStart(path));
    base = base.substr(0, base.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper(base);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (upper == device) return upper;
    }
    if (upper.rfind("COM", 0) != 0 && upper.rfind("LPT", 0) != 0) return "";
    const std::string_view number = std::string_view(upper).substr(3);
    const bool digit = number.size() == 1 && number[0] >= '1' && number[0] <= '9';
    // U+00B9, U+00B2 and U+00B3 in UTF-8.
    const bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
    return digit || superscript ? upper : "";
}

std::string FileNamePart(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string FileNameExtension(std::string_view path) {
    return std::string(path.substr(ExtensionStart(path)));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
    std::string result(path.substr(0, ExtensionStart(path)));
    result += extension;
    return result;
}

std::string FolderPart(std::string_view path) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsFolderSeparator(path[i - 1])) {
            last = i - 1;
            break;
        }
    }
    if (last == std::string_view::npos) return "";
    // The root keeps its separator: "/" on Unix, "C:\" on Windows.
    bool isRoot = last == 0;
#ifdef _WIN32
    isRoot = isRoot || (last == 2 && path[1] == ':');
#endif
    return std::string(path.substr(0, isRoot ? last + 1 : last));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
#ifdef _WIN32
    constexpr char separator = '\\';
#else
    constexpr char separator = '/';
#endif
    std::string result(folder);
    if (!result.empty() && !IsFolderSeparator(result.back())) result += separator;
    result += name;
    return result;
}

std::string ToLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t n = maxBytes;
    // Back off over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n));
}

namespace {

// The code point of the UTF-8 character at the start of `text` and its length in bytes; length
// 0 for bytes that are no character (a stray continuation byte, one cut short, an overlong
// form, a surrogate, beyond U+10FFFF).
std::size_t Utf8Character(std::string_view text, char32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3Fu);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

// Characters a terminal obeys or that change how the text around them reads: C0 and C1
// controls, DEL, the line and paragraph separators, and the marks, embeddings, overrides and
// isolates that reorder bidirectional text.
bool IsHidden(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x200E || point == 0x200F ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

std::string Escaped(char32_t point) {
    char text[16];
    if (point < 0x80) {
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(point));
    } else {
        std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(point));
    }
    return text;
}

}  // namespace

std::string TextForMessage(std::string_view text) {
    constexpr std::size_t kWhole = 300;
    constexpr std::size_t kShown = 256;
    std::string out;
    std::size_t shown = 0;  // the length of out while it was at most kShown
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8Character(text.substr(at), point);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER, one per stray byte
            ++at;
        } else if (IsHidden(point)) {
            out += Escaped(point);
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
        if (out.size() <= kShown) shown = out.size();
        if (out.size() > kWhole) {
            out.resize(shown);
            return out + "... (" + std::to_string(text.size()) + " bytes)";
        }
    }
    return out;
}

namespace {

// [+-] digits [. digits] [e [+-] digits], or the same with no digit before the point: the
// only texts taken as numbers, so no stream's reading of hexadecimal, "inf" or "nan" counts.
bool LooksDecimal(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

}  // namespace

std::optional<double> DecimalNumber(std::string_view text) {
    if (!LooksDecimal(text)) return std::nullopt;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string DecimalText(double value, int decimals, bool sign) {
    if (!std::isfinite(value)) return value != value ? "nan" : value > 0 ? "inf" : "-inf";
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(std::max(0, decimals)) << value;
    std::string out = text.str();
    // A negative value that rounds to zero keeps its minus sign: drop it.
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    if (sign && out.find_first_not_of("0.") != std::string::npos && out.front() != '-') {
        out.insert(0, "+");
    }
    return out;
}

}  // namespace brevik

#include "core/io/path_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

std::string TextForMessage(std::string_view text) {
    constexpr std::size_t kWhole = 300;
    constexpr std::size_t kShown = 256;
    if (text.size() <= kWhole) return std::string(text);
    return CutUtf8(text, kShown) + "... (" + std::to_string(text.size()) + " bytes)";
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

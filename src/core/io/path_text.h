#pragma once

#include <optional>
#include <string>
#include <string_view>

// Path text as the program handles it: UTF-8, split at the platform's separators.
// On Windows "\" and "/" both separate folders and ":" ends a drive name; here only "/".
namespace brevik {

bool IsFolderSeparator(char c);

// A path that starts at a root: "/x"; on Windows also "\x", "\\server\x" and any path after a
// drive, "C:\x" or "C:x". No other folder can be put before it.
bool IsRootedPath(std::string_view path);

// The device a file name stands for on Windows, in every folder and with any extension, in any
// letter case: "AUX" for "aux.wav", "COM1" for "com1", "" for an ordinary name. These are CON,
// PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with a superscript 1, 2 or 3). Windows
// reads the name before its first dot, without the blanks that end it.
std::string WindowsDeviceName(std::string_view path);

// The extension of the file name, from its last "." on (dot included), or "" when the name
// has no dot. Dots in folder names never count.
std::string FileNameExtension(std::string_view path);

// The path with its file name extension replaced by `extension` (appended when there is none).
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// The file name: everything after the last separator (on Windows also after a drive's ":").
std::string FileNamePart(std::string_view path);

// Everything before the last separator; a file in the root folder gives the root with its
// separator, a bare file name gives "".
std::string FolderPart(std::string_view path);

// Folder joined with a name by the native separator.
std::string JoinPath(std::string_view folder, std::string_view name);

std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Cuts text to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// A path or a piece of a file as every message quotes it, on a terminal or in a box: control
// characters shown escaped ("\x1b", "\u009b"), and with them the characters that turn text
// around or break lines, since a file must not retitle a terminal, clear it or hide the text
// after it; bytes that are no UTF-8 shown as U+FFFD; whole up to a few hundred bytes, and a
// longer one (a project file may hold a value of megabytes) cut there, its length in bytes said.
std::string TextForMessage(std::string_view text);

// A decimal number as a user types it ("-1", "3.5", "+7", "1e1"), whatever the program's
// locale: nothing for any other text, or for a number that is not finite.
std::optional<double> DecimalNumber(std::string_view text);

// A number as messages show it, with `decimals` digits after the point whatever the locale:
// "-3.2". A value that rounds to zero is "0.0", never "-0.0"; `sign` puts "+" before a
// positive one ("+3.2", but "0.0").
std::string DecimalText(double value, int decimals = 1, bool sign = false);

}  // namespace brevik

/*
 * Tests the text helpers behind file paths and user-facing messages, all called directly with no
 * shared state. Each test runs a const table of rows through a loop, streaming the input into the
 * failure message so a failing row names itself. Rows under _WIN32 check backslash, drive and
 * share rules. The other branch checks that "\" and ":" stay ordinary name characters. Escaping,
 * UTF-8 repair and cutting are checked together through TextForMessage, and number parsing and
 * formatting follow at the end.
 */
#include "core/io/path_text.h"

#include <string>

#include <gtest/gtest.h>

namespace brevik {
namespace {

// The extension starts at the last dot after the last separator, so "/home/my.sounds/kick" has
// none and ReplaceExtension appends ".wav". A dot at the start of the name counts too:
// "/home/u/.hidden" becomes "/home/u/.wav". A root keeps its separator ("/kick.wav" gives folder
// "/"), while a bare name has folder "".
TEST(PathText, ExtensionFolderAndReplacement) {
    struct Case {
        const char* path;
        const char* extension;
        const char* folder;
        // The expected result of ReplaceExtension(path, ".wav").
        const char* asWav;
    };
    const Case cases[] = {
        // "/" separates folders everywhere.
        {"/home/u/kit.BIN", ".BIN", "/home/u", "/home/u/kit.wav"},
        {"/home/u/kick", "", "/home/u", "/home/u/kick.wav"},
        {"/home/my.sounds/kick", "", "/home/my.sounds", "/home/my.sounds/kick.wav"},
        {"/home/u/a.b.obj", ".obj", "/home/u", "/home/u/a.b.wav"},
        {"/kick.wav", ".wav", "/", "/kick.wav"},
        {"kick.wav", ".wav", "", "kick.wav"},
        {"/home/u/.hidden", ".hidden", "/home/u", "/home/u/.wav"},
        {"/Bild für R100 ß.bin", ".bin", "/", "/Bild für R100 ß.wav"},
        {"", "", "", ".wav"},
#ifdef _WIN32
        // "\" separates folders too, ":" ends a drive name, and a drive's or a share's root
        // stays whole.
        {"C:\\Users\\jörg\\kit.BIN", ".BIN", "C:\\Users\\jörg", "C:\\Users\\jörg\\kit.wav"},
        {"C:\\my.sounds\\kick", "", "C:\\my.sounds", "C:\\my.sounds\\kick.wav"},
        {"C:\\kick.wav", ".wav", "C:\\", "C:\\kick.wav"},
        {"C:/kick.wav", ".wav", "C:/", "C:/kick.wav"},
        {"C:kick.bin", ".bin", "", "C:kick.wav"},
        {"C:.hidden", ".hidden", "", "C:.wav"},
        {"D:\\a.b\\stream:kick", "", "D:\\a.b", "D:\\a.b\\stream:kick.wav"},
        {"C:\\Sounds/mixed\\kick.OBJ", ".OBJ", "C:\\Sounds/mixed", "C:\\Sounds/mixed\\kick.wav"},
        {"C:\\Sounds\\mixed/kick", "", "C:\\Sounds\\mixed", "C:\\Sounds\\mixed/kick.wav"},
        {"\\kick.wav", ".wav", "\\", "\\kick.wav"},
        {"\\\\server\\share\\kit.bin", ".bin", "\\\\server\\share", "\\\\server\\share\\kit.wav"},
        {"\\\\nas.local\\drums.v2\\kick", "", "\\\\nas.local\\drums.v2",
         "\\\\nas.local\\drums.v2\\kick.wav"},
        {"C:\\Bild für R100 ß.bin", ".bin", "C:\\", "C:\\Bild für R100 ß.wav"},
#else
        // "\" and ":" are ordinary characters of a name.
        {"/home/u/a\\b.wav", ".wav", "/home/u", "/home/u/a\\b.wav"},
        {"/home/u/my\\sounds.x\\kick", ".x\\kick", "/home/u", "/home/u/my\\sounds.wav"},
        {"C:\\kick.bin", ".bin", "", "C:\\kick.wav"},
        {"/home/u/a.b:kick", ".b:kick", "/home/u", "/home/u/a.wav"},
#endif
    };
    // Each row checks all three functions on the same path.
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(ReplaceExtension(c.path, ".wav"), c.asWav) << c.path;
    }
}

// A separator is added only between a non-empty folder and the name, and only when the folder does
// not already end in one. On Windows "/" counts as an ending separator, but "\" is what gets
// added. Elsewhere "/home/a\\" still gets "/". An empty name still leaves the separator at the
// end.
TEST(PathText, JoinUsesTheNativeSeparatorOnce) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"", "kick.wav", "kick.wav"},
        {"/", "Brevik.ini", "/Brevik.ini"},
        {"/home/u/", "kick.wav", "/home/u/kick.wav"},
#ifdef _WIN32
        {"/home/u", "kick.wav", "/home/u\\kick.wav"},
        {"C:\\", "Talvero", "C:\\Talvero"},
        {"C:\\Users\\jörg\\Documents", "Talvero", "C:\\Users\\jörg\\Documents\\Talvero"},
        {"\\\\server\\share", "Brevik", "\\\\server\\share\\Brevik"},
        {"C:\\Program Files\\Brevik", "", "C:\\Program Files\\Brevik\\"},
#else
        {"/home/u", "kick.wav", "/home/u/kick.wav"},
        {"/home/a\\", "kick.wav", "/home/a\\/kick.wav"},
        {"/opt/brevik", "", "/opt/brevik/"},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    }
}

// Only ASCII letters fold. Multi-byte UTF-8 letters are compared byte for byte, so "Ä" and "ä"
// differ even though the ASCII parts around them fold. Strings of different lengths are never
// equal.
TEST(PathText, CaseInsensitiveOnlyForAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase("/Home/Sounds", "/home/SOUNDS"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("/home/Ä", "/home/ä"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("/home/a", "/home/ab"));
    EXPECT_TRUE(EqualsIgnoreAsciiCase("C:\\Users\\Jörg\\Sounds", "c:\\USERS\\Jörg\\sounds"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("C:\\Users\\Jörg", "C:\\Users\\JÖRG"));
}

// Keeps at most the given number of bytes, backing off to the start of any character the limit
// would split. A limit past the end returns the text whole.
TEST(PathText, CutNeverSplitsAUtf8Character) {
    EXPECT_EQ(CutUtf8("abc", 5), "abc");
    EXPECT_EQ(CutUtf8("abcdef", 3), "abc");
    // The limit falls after the first of the character's two bytes, so both go.
    EXPECT_EQ(CutUtf8("ab\xC3\xA4", 3), "ab");  // ä would be cut in half
    EXPECT_EQ(CutUtf8("ab\xC3\xA4", 4), "ab\xC3\xA4");
    EXPECT_EQ(CutUtf8("a\xE2\x82\xAC"
                      "b",
                      3),
              "a");                                 // € is three bytes
    // Even a limit of three leaves nothing when the first character needs four bytes.
    EXPECT_EQ(CutUtf8("\xF0\x9F\x8E\xB5", 3), "");  // a four-byte character
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

// What a file or a path may hold, as every message quotes it: nothing a terminal would obey,
// nothing but UTF-8, and never more than a few hundred bytes.
TEST(TextForMessage, EscapesControlsReplacesBadBytesAndCutsLongText) {
    using namespace std::string_literals;
    // A std::string so that rows can hold NUL bytes.
    struct Case {
        std::string text;
        std::string shown;
    };
    // Control bytes and DEL show as "\x" with two lowercase hex digits. Each byte of an ill-formed
    // sequence becomes one copy of the same three-byte replacement: the surrogate row gives three
    // copies, the row past U+10FFFF four. Up to 300 shown bytes pass whole. Longer text is cut to
    // at most 256 shown bytes, followed by the input's own length.
    const Case cases[] = {
        {"/home/jörg/kick €.wav", "/home/jörg/kick €.wav"},
        {"C:\\Sounds\\kick.wav", "C:\\Sounds\\kick.wav"},  // a backslash is a separator
        {"\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},        // a terminal title
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},              // clear the screen
        {"a\0b"s, "a\\x00b"},
        {"line\nnext\rtab\t\x7f", "line\\x0anext\\x0dtab\\x09\\x7f"},
        {"\xC2\x9B"
         "31m",
         "\\u009b31m"},  // the one-character CSI
        {"abc\xE2\x80\xAE"
         "vaw.exe",
         "abc\\u202evaw.exe"},                             // right-to-left override
        {"\xE2\x81\xA6x\xE2\x80\xA8", "\\u2066x\\u2028"},  // an isolate, a line separator
        {"\xFF\xFE"
         "a",
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "a"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},  // a four-byte character stays
        {std::string(300, 'k'), std::string(300, 'k')},
        {std::string(301, 'k'), std::string(256, 'k') + "... (301 bytes)"},
        {std::string(524288, 'k'), std::string(256, 'k') + "... (524288 bytes)"},
        // Escapes count as what they show: 100 ESC bytes become 400 bytes, cut at 256.
        {std::string(100, '\x1b'),
         [] {
             std::string s;
             // 64 escapes of four bytes each fill exactly 256 bytes.
             for (int i = 0; i < 64; ++i) s += "\\x1b";
             return s + "... (100 bytes)";
         }()},
        // A cut never falls inside a character or an escape.
        {"k" + std::string(200, '\0'),
         [] {
             std::string s = "k";
             // 1 + 63 × 4 = 253 bytes, and a 64th escape would reach 257, past 256. So the cut
             // stops short rather than splitting "\x00".
             for (int i = 0; i < 63; ++i) s += "\\x00";
             return s + "... (201 bytes)";
         }()},
        {std::string(255, 'k') + "\xC3\xA4" + std::string(100, 'k'),
         std::string(255, 'k') + "... (357 bytes)"},
    };
    for (const Case& c : cases) {
        // The count is of input bytes, not shown bytes. In the last row, 255 + 2 + 100 = 357, and
        // the two-byte character after 255 bytes would end at 257, so it is dropped whole.
        EXPECT_EQ(TextForMessage(c.text), c.shown) << c.shown;
    }
}

// A trailing separator leaves "", and a path with no separator is its own name. On Windows the
// drive's ":" also ends the folder part.
TEST(PathText, FileNamePartIsWhatFollowsTheLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Kick Drum ä.wav", "Kick Drum ä.wav"},
        {"/home/u/", ""},
        {"kick.wav", "kick.wav"},
        {"/kick", "kick"},
#ifdef _WIN32
        {"C:\\Sounds\\kick.wav", "kick.wav"},
        {"C:kick.wav", "kick.wav"},
        {"\\\\server\\share\\kick.wav", "kick.wav"},
#else
        {"/home/u/back\\slash:name.wav", "back\\slash:name.wav"},
#endif
    };
    for (auto [path, name] : cases) EXPECT_EQ(FileNamePart(path), name) << path;
}

// A rooted path is never put after another folder (the program's, for a slot's sound).
TEST(PathText, RootedPathsStartAtARootOrADrive) {
    // "./kick.wav" and "" are relative. On Windows a drive letter with ":" counts as rooted even
    // without a separator after it ("C:kick.wav"), and so does a leading "\".
    const std::pair<const char*, bool> cases[] = {
        {"/home/u/kick.wav", true},
        {"kick.wav", false},
        {"sounds/kick.wav", false},
        {"./kick.wav", false},
        {"", false},
#ifdef _WIN32
        {"C:\\Sounds\\kick.wav", true},
        {"c:/Sounds/kick.wav", true},
        {"C:kick.wav", true},
        {"\\Sounds\\kick.wav", true},
        {"\\\\server\\share\\kick.wav", true},
        {"sounds\\kick.wav", false},
#else
        {"C:\\Sounds\\kick.wav", false},
        {"\\server\\kick.wav", false},
#endif
    };
    for (auto [path, rooted] : cases) EXPECT_EQ(IsRootedPath(path), rooted) << path;
}

// The names Windows keeps for devices, in any case and with any extension; all else is a name.
TEST(PathText, WindowsDeviceNamesWithAnyExtensionInAnyCase) {
    // The device name is read from the last path part, before its first dot, with trailing spaces
    // dropped ("aux .wav"), and is returned upper-cased. COM and LPT need a single digit 1 to 9,
    // so "com0", "com10" and "lpt" are plain names. ".aux" has an empty part before its dot.
    const std::pair<const char*, const char*> cases[] = {
        {"aux.wav", "AUX"},
        {"AUX.wav", "AUX"},
        {"nul.wav", "NUL"},
        {"NUL", "NUL"},
        {"COM1", "COM1"},
        {"COM1.wav", "COM1"},
        {"com9.tar.gz", "COM9"},
        {"Lpt1.bin", "LPT1"},
        {"con", "CON"},
        {"Prn.ini", "PRN"},
        {"aux .wav", "AUX"},
        {"com\xC2\xB2.wav", "COM\xC2\xB2"},
        {"/home/u/aux.wav", "AUX"},
        {"auxiliary.wav", ""},
        {"com10.wav", ""},
        {"com0.wav", ""},
        {"lpt.wav", ""},
        {"kick aux.wav", ""},
        {".aux", ""},
        {"aux/kick.wav", ""},
        {"", ""},
#ifdef _WIN32
        {"C:\\Sounds\\Com3.BIN", "COM3"},
        {"C:aux", "AUX"},
#endif
    };
    // An empty result means the name is no device.
    for (auto [path, device] : cases) EXPECT_EQ(WindowsDeviceName(path), device) << path;
}

// Numbers as users type them, in any locale; anything else is no number.
TEST(DecimalNumber, TakesWhatAUserTypesAndNothingElse) {
    // An optional sign, digits with "." as the point, and an optional exponent are accepted.
    // Surrounding spaces, a comma, hex, nan, inf, an overflow such as "1e999", trailing text, a
    // lone or doubled sign and a dangling "e" give an empty optional.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"-1", -1.0},  {"3.5", 3.5},  {"+7", 7.0}, {".5", 0.5},  {"-0.25", -0.25},
        {"1e1", 10.0}, {"", {}},      {"+", {}},   {"-", {}},    {"+-3", {}},
        {" 5", {}},    {"5 ", {}},    {"3,5", {}}, {"0x10", {}}, {"nan", {}},
        {"inf", {}},   {"1e999", {}}, {"7st", {}}, {"1e", {}},   {"--1", {}},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(DecimalNumber(typed), expected) << '"' << typed << '"';
    }
}

// Figures as messages show them: rounded, never "-0.0", a sign only where asked for.
TEST(DecimalText, RoundsAndNeverShowsMinusZero) {
    // A value that rounds to zero prints unsigned: -0.04 gives "0.0" and -0.4 at no decimals gives
    // "0". With sign set, only a non-zero result gets "+" ("+0.1", "+3"). The tie -3.25 comes out
    // as "-3.2".
    struct Case {
        double value;
        int decimals;
        bool sign;
        const char* text;
    };
    const Case cases[] = {
        {-3.25, 1, false, "-3.2"}, {-0.04, 1, false, "0.0"},  {-0.0, 1, false, "0.0"},
        {-0.04, 1, true, "0.0"},   {0.04, 1, true, "0.0"},    {0.05001, 1, true, "+0.1"},
        {-0.06, 1, true, "-0.1"},  {11.44, 1, false, "11.4"}, {-16, 1, false, "-16.0"},
        {2.6, 0, true, "+3"},      {-0.4, 0, false, "0"},     {-1e-12, 2, false, "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalText(c.value, c.decimals, c.sign), c.text) << c.value;
    }
}

}  // namespace
}  // namespace brevik

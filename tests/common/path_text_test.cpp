/*
 * Checks the path text helpers against fixed cases. Each table row gives a path and the extension,
 * folder and ".wav" replacement the helpers must return, covering no extension, dotted folders,
 * root and bare names, a hidden file, non-ASCII text and the empty string. Further tests keep
 * case-insensitive comparison to ASCII letters, and show that a UTF-8 cut drops a whole character
 * rather than splitting it.
 */
#include "common/path_text.h"

#include <gtest/gtest.h>

namespace brevik {
namespace {

TEST(PathText, ExtensionFolderAndReplacement) {
    struct Case {
        const char* path;
        const char* extension;
        const char* folder;
        const char* asWav;
    };
    // Only the last dot of the file name counts, even a leading one: "/home/u/.hidden" becomes
    // "/home/u/.wav".
    const Case cases[] = {
        {"/home/u/kit.BIN", ".BIN", "/home/u", "/home/u/kit.wav"},
        {"/home/u/kick", "", "/home/u", "/home/u/kick.wav"},
        {"/home/my.sounds/kick", "", "/home/my.sounds", "/home/my.sounds/kick.wav"},
        {"/home/u/a.b.obj", ".obj", "/home/u", "/home/u/a.b.wav"},
        {"/kick.wav", ".wav", "/", "/kick.wav"},
        {"kick.wav", ".wav", "", "kick.wav"},
        {"/home/u/.hidden", ".hidden", "/home/u", "/home/u/.wav"},
        {"/Bild für R100 ß.bin", ".bin", "/", "/Bild für R100 ß.wav"},
        {"", "", "", ".wav"},
    };
    // Every row runs through all three helpers, and the path streamed after each check names the
    // row that failed.
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(ReplaceExtension(c.path, ".wav"), c.asWav) << c.path;
    }
}

TEST(PathText, CaseInsensitiveOnlyForAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase("/Home/Sounds", "/home/SOUNDS"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("/home/Ä", "/home/ä"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("/home/a", "/home/ab"));
}

// A cut to n bytes keeps at most n bytes and ends on a whole character, so it may be shorter than
// n.
TEST(PathText, CutNeverSplitsAUtf8Character) {
    EXPECT_EQ(CutUtf8("abc", 5), "abc");
    EXPECT_EQ(CutUtf8("abcdef", 3), "abc");
    EXPECT_EQ(CutUtf8("ab\xC3\xA4", 3), "ab");              // ä would be cut in half
    EXPECT_EQ(CutUtf8("ab\xC3\xA4", 4), "ab\xC3\xA4");
    EXPECT_EQ(CutUtf8("a\xE2\x82\xAC" "b", 3), "a");         // € is three bytes
    EXPECT_EQ(CutUtf8("\xF0\x9F\x8E\xB5", 3), "");          // a four-byte character
}

}  // namespace
}  // namespace brevik

#include "core/project/project_file.h"

#include <gtest/gtest.h>

#include "core/io/ini_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(ProjectFile, EmptyProjectListsAll24KeysInScreenOrder) {
    TempDir dir;
    SlotTexts texts;
    ASSERT_NO_THROW(SaveProjectFile(dir / "p.ini", texts, "/opt/brevik/"));
    EXPECT_EQ(ReadText(dir / "p.ini"),
              "[WAV_FILES]\nBD1=\nBD2=\nBD3=\nSD1=\nSD2=\nSD3=\nTomH=\nTomM=\nTomL=\nCowb=\n"
              "Clps=\nShak=\nAgog=\nCong=\nTamb=\nHHCL=\nHHOP=\nTimb=\nRid1=\nRid2=\nClvs=\n"
              "Crs1=\nCrs2=\nChna=\n");
}

TEST(ProjectFile, EveryTypableValueRoundTrips) {
    TempDir dir;
    SlotTexts texts;
    const char* values[] = {" /blank/at start.wav",
                            "/blank/at end.wav ",
                            "a;b#c=d.wav",
                            "/home/jörg/Klänge/Bass ß.wav",
                            "\"quoted\"",
                            "relative/kick.wav",
                            "C:\\Old\\Windows\\path.wav",
                            "#hash",
                            ";semicolon"};
    for (std::size_t i = 0; i < std::size(values); ++i) texts[i] = values[i];
    SaveProjectFile(dir / "p.ini", texts, "/opt/brevik/");
    SlotTexts loaded;
    loaded.fill("stale");
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
    EXPECT_EQ(loaded, texts) << ReadText(dir / "p.ini");
}

TEST(ProjectFile, ProgramFolderIsRemovedOnlyFromTheStart) {
    TempDir dir;
    SlotTexts texts;
    texts[0] = "/opt/brevik/kick.wav";
    texts[1] = "/opt/brevik/sounds/snare.wav";
    texts[2] = "/OPT/Brevik/case.wav";                  // different case: kept whole
    texts[3] = "/home/u/opt/brevik/kick.wav";           // only the middle matches: kept
    texts[4] = "/backup/opt/brevik//opt/brevik/x.wav";  // no prefix: kept whole
    SaveProjectFile(dir / "p.ini", texts, "/opt/brevik/");
    EXPECT_EQ(texts[0], "kick.wav");
    EXPECT_EQ(texts[1], "sounds/snare.wav");
    EXPECT_EQ(texts[2], "/OPT/Brevik/case.wav");
    EXPECT_EQ(texts[3], "/home/u/opt/brevik/kick.wav");
    EXPECT_EQ(texts[4], "/backup/opt/brevik//opt/brevik/x.wav");
    SlotTexts loaded;
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
    EXPECT_EQ(loaded, texts);
}

TEST(ProjectFile, SavingOverKeepsOtherSectionsKeysAndComments) {
    TempDir dir;
    WriteText(
        dir / "p.ini",
        "; my kit\r\n[Notes]\r\nauthor=me\r\n[wav_files]\r\nchna=old china\r\nbd1=old kick\r\n"
        "Mine=keep\r\n");
    SlotTexts texts;
    texts[0] = "new kick";
    texts[23] = "new china";
    SaveProjectFile(dir / "p.ini", texts, "");
    std::string saved = ReadText(dir / "p.ini");
    EXPECT_NE(saved.find("; my kit\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Notes]\nauthor=me\n"), std::string::npos) << saved;
    // Keys keep their places and spelling; new keys follow in screen order.
    EXPECT_LT(saved.find("; my kit"), saved.find("[Notes]"));
    EXPECT_NE(saved.find("[wav_files]\nchna=new china\nbd1=new kick\nMine=keep\nBD2=\nBD3=\n"),
              std::string::npos)
        << saved;
}

TEST(ProjectFile, LoadMatchesKeysInAnyCaseAndOrderWithEitherLineEnd) {
    TempDir dir;
    for (const char* eol : {"\n", "\r\n"}) {
        std::string text = std::string("[Wav_Files]") + eol + "CHNA=c.wav" + eol + "bd1=k.wav" +
                           eol + "sd1  =  s.wav" + eol + "Unknown=x";  // no newline at the end
        WriteText(dir / "p.ini", text);
        SlotTexts loaded;
        loaded.fill("stale");
        ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
        SlotTexts expected;
        expected[0] = "k.wav";
        expected[3] = "s.wav";
        expected[23] = "c.wav";
        EXPECT_EQ(loaded, expected);
    }
}

TEST(ProjectFile, MissingSectionEmptiesAllSlots) {
    TempDir dir;
    WriteText(dir / "p.ini", "[Other]\nBD1=x\n");
    SlotTexts loaded;
    loaded.fill("stale");
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
    EXPECT_EQ(loaded, SlotTexts{});
}

TEST(ProjectFile, MissingOrUnreadableFileChangesNothing) {
    TempDir dir;
    SlotTexts loaded;
    loaded.fill("kept");
    std::string error;
    EXPECT_FALSE(test::Worked(LoadProjectFile(dir / "none.ini", loaded), &error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(test::Worked(LoadProjectFile(dir.path(), loaded), &error));  // a folder
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(loaded[5], "kept");
}

// A long path is read whole: cut at 2,047 bytes it could name a different, existing file.
TEST(ProjectFile, LongValuesAreReadWhole) {
    TempDir dir;
    std::string value = std::string(2046, 'x') + "\xC3\xA4.wav";
    WriteText(dir / "p.ini", "[WAV_FILES]\nBD1=" + value + "\n");
    SlotTexts loaded;
    bool hasSection = false;
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded, &hasSection));
    EXPECT_EQ(loaded[0], value);
    EXPECT_TRUE(hasSection);
}

// A NUL byte would silently drop everything after it; the file is refused and nothing changes.
TEST(ProjectFile, NulByteMakesTheFileUnreadableAndLeavesTheSlots) {
    TempDir dir;
    std::string text = "[WAV_FILES]\nBD1=/a.wav\n";
    text += '\0';
    text += "SD1=/b.wav\n";
    WriteText(dir / "p.ini", text);
    SlotTexts loaded;
    loaded.fill("kept");
    Status read = LoadProjectFile(dir / "p.ini", loaded);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("NUL"), std::string::npos) << read.error();
    for (const auto& t : loaded) EXPECT_EQ(t, "kept");
}

TEST(ProjectFile, TellsWhetherTheFileHasTheSection) {
    TempDir dir;
    SlotTexts loaded;
    for (const char* text : {"", "root:x:0:0:root:/root:/bin/bash\n", "[OTHER]\nBD1=/a.wav\n"}) {
        WriteText(dir / "p.ini", text);
        bool hasSection = true;
        ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded, &hasSection));
        EXPECT_FALSE(hasSection) << text;
    }
    WriteText(dir / "p.ini", "[wav_files]\n");
    bool hasSection = false;
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded, &hasSection));
    EXPECT_TRUE(hasSection);
}

TEST(ProjectFile, FailedSaveRaisesTheWriteError) {
    TempDir dir;
    SlotTexts texts;
    EXPECT_THROW(SaveProjectFile(dir / "nofolder/p.ini", texts, ""), IniWriteError);
    // A file that exists but cannot be read is not replaced by our section alone.
    EXPECT_THROW(SaveProjectFile(dir.path(), texts, ""), IniWriteError);
}

}  // namespace
}  // namespace brevik

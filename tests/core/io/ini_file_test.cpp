#include "core/io/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(IniFile, EveryTypableValueReadsBackUnchanged) {
    const std::string values[] = {
        "",
        " leading blank",
        "trailing blank ",
        "  both  ",
        "a;b#c=d",
        "; starts like a comment",
        "# also",
        "\"quoted\"",
        "\" quoted with blanks \"",
        "\"",
        "/home/jörg/Klänge/Bass Drum ß.wav",
        "C:\\Sounds\\kick.wav",
        "tab\tinside",
    };
    TempDir dir;
    IniFile out;
    int i = 0;
    for (const auto& v : values) out.Write("S", "k" + std::to_string(i++), v);
    out.Save(dir / "v.ini");

    IniFile in;
    ASSERT_EQ(in.Load(dir / "v.ini"), IniFile::LoadResult::Loaded);
    i = 0;
    for (const auto& v : values) {
        EXPECT_EQ(in.Read("S", "k" + std::to_string(i)), v) << "value " << i << " in\n"
                                                             << ReadText(dir / "v.ini");
        ++i;
    }
}

TEST(IniFile, WritesPlainKeyEqualsValueWithoutSignature) {
    IniFile ini;
    ini.Write("APPL_PATHS", "OutputDir", "/o");
    ini.Write("APPL_PATHS", "ProjectsDir", "");
    EXPECT_EQ(ini.ToText(), "[APPL_PATHS]\nOutputDir=/o\nProjectsDir=\n");
}

TEST(IniFile, UpdatesInPlaceAndKeepsEverythingElse) {
    IniFile ini;
    ini.LoadText("; my notes\r\n[Other]\r\nx = 1\r\n[wav_files]\r\n; kick\r\nbd1=old\r\nExtra=keep\r\n");
    ini.Write("WAV_FILES", "BD1", "new");
    ini.Write("WAV_FILES", "BD2", "added");
    ini.Write("More", "k", "v");
    // Blank lines are layout only; what matters is every line, in its order and spelling.
    std::string text = ini.ToText();
    std::string lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end > at) lines += text.substr(at, end - at) + "|";
    }
    EXPECT_EQ(lines, "; my notes|[Other]|x=1|[wav_files]|; kick|bd1=new|Extra=keep|BD2=added|[More]|k=v|");
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Saving again changes nothing more.
    IniFile again;
    again.LoadText(text);
    EXPECT_EQ(again.ToText(), text);
}

// A value is read whole, however long: a path cut short could name another, existing file.
TEST(IniFile, ReadsAnyCaseAndLongValuesWhole) {
    IniFile ini;
    std::string longValue(2046, 'a');
    longValue += "\xC3\xA4";  // ä straddles the old 2,047-byte limit
    std::string huge(100000, 'h');
    ini.LoadText("[Wav_Files]\nbD1=x\nlong=" + longValue + "\nhuge=" + huge + "\n");
    EXPECT_EQ(ini.Read("WAV_FILES", "BD1"), "x");
    EXPECT_EQ(ini.Read("WAV_FILES", "missing"), "");
    EXPECT_EQ(ini.Read("NOPE", "BD1"), "");
    EXPECT_EQ(ini.Read("WAV_FILES", "long"), longValue);
    EXPECT_EQ(ini.Read("WAV_FILES", "huge"), huge);
    EXPECT_TRUE(ini.HasSection("wav_files"));
    EXPECT_FALSE(ini.HasSection("NOPE"));
}

// A NUL byte would end a value, and everything after it, without a word: such a file is no
// text file and is refused whole.
TEST(IniFile, FileHoldingANulByteIsUnreadable) {
    TempDir dir;
    std::string text = "[WAV_FILES]\nBD1=/sounds/kick.wav\nSD1=/sounds/sn";
    text += '\0';
    text += "are.wav\nChna=/sounds/china.wav\n";
    WriteText(dir / "p.ini", text);
    IniFile ini;
    ini.LoadText("[S]\nkept=1\n");
    std::string error;
    EXPECT_EQ(ini.Load(dir / "p.ini", &error), IniFile::LoadResult::Unreadable);
    EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    EXPECT_EQ(ini.Read("WAV_FILES", "BD1"), "");
}

TEST(IniFile, LoadTellsMissingFromUnreadable) {
    TempDir dir;
    IniFile ini;
    EXPECT_EQ(ini.Load(dir / "none.ini"), IniFile::LoadResult::Missing);
    std::string error;
    EXPECT_EQ(ini.Load(dir.path(), &error), IniFile::LoadResult::Unreadable);
    EXPECT_FALSE(error.empty());
}

TEST(IniFile, FailedSaveThrowsWithFileName) {
    IniFile ini;
    ini.Write("S", "k", "v");
    try {
        ini.Save("/nonexistent-folder/p.ini");
        FAIL() << "no error";
    } catch (const IniWriteError& e) {
        EXPECT_STREQ(e.what(), "Unable to write to /nonexistent-folder/p.ini");
    }
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

TEST(IniFile, EndlessDeviceIsUnreadableNotAMemoryExhaustion) {
    IniFile ini;
    std::string error;
    EXPECT_EQ(ini.Load("/dev/zero", &error), IniFile::LoadResult::Unreadable);
    EXPECT_NE(error.find("16 MiB"), std::string::npos) << error;
}

}  // namespace
}  // namespace brevik

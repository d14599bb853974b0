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
    ASSERT_TRUE(in.Load(dir / "v.ini").loaded());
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
    ini.LoadText(
        "; my notes\r\n[Other]\r\nx = 1\r\n[wav_files]\r\n; kick\r\nbd1=old\r\nExtra=keep\r\n");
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
    EXPECT_EQ(lines,
              "; my notes|[Other]|x=1|[wav_files]|; kick|bd1=new|Extra=keep|BD2=added|[More]|k=v|");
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
    const IniRead read = ini.Load(dir / "p.ini");
    EXPECT_FALSE(read.status);
    EXPECT_EQ(read.status.error(), "it holds a NUL byte, so it is no text file");
    EXPECT_EQ(ini.Read("WAV_FILES", "BD1"), "");
}

TEST(IniFile, LoadTellsMissingFromUnreadable) {
    TempDir dir;
    WriteText(dir / "p.ini", "[S]\nk=v\n");
    IniFile ini;
    // A missing file is no failure, only an empty file that says it was missing.
    const IniRead missing = ini.Load(dir / "none.ini");
    EXPECT_TRUE(missing.status);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.loaded());

    const IniRead folder = ini.Load(dir.path());
    EXPECT_FALSE(folder.status);
    EXPECT_FALSE(folder.missing);
    EXPECT_EQ(folder.status.error(), "it is a folder") << "the reason alone, without the name";

    const IniRead loaded = ini.Load(dir / "p.ini");
    EXPECT_TRUE(loaded.loaded());
    EXPECT_EQ(ini.Read("S", "k"), "v");
}

TEST(IniFile, FailedSaveThrowsWithFileName) {
    IniFile ini;
    ini.Write("S", "k", "v");
    try {
        ini.Save("/nonexistent-folder/p.ini");
        FAIL() << "no error";
    } catch (const IniWriteError& e) {
        EXPECT_STREQ(e.what(), "Unable to write to /nonexistent-folder/p.ini");
        EXPECT_NE(
            e.reason().find("no temporary file can be created in the folder /nonexistent-folder"),
            std::string::npos)
            << e.reason();
    }
}

// A line break in a value would start a new line, and with it a key of its own: a folder
// named "new\nBD1=x" would make a project that builds another image. Nothing is written.
TEST(IniFile, AValueAFileCannotHoldIsRefusedAndNothingIsWritten) {
    const struct {
        std::string value;
        const char* why;
    } cases[] = {{"/home/me/new\nBD1=/x.wav/BD1.wav", "a line break"},
                 {"/home/me/new\rBD1=x", "a carriage return"},
                 {std::string("/home/me/a\0b", 12), "a NUL byte"}};
    for (const auto& c : cases) {
        TempDir dir;
        WriteText(dir / "p.ini", "[WAV_FILES]\nBD1=old.wav\n");
        IniFile ini;
        ini.Write("WAV_FILES", "SD1", "fine.wav");
        ini.Write("WAV_FILES", "BD1", c.value);
        try {
            ini.Save(dir / "p.ini");
            ADD_FAILURE() << c.why << ": no error";
        } catch (const IniWriteError& e) {
            EXPECT_STREQ(e.what(), ("Unable to write to " + dir / "p.ini").c_str());
            EXPECT_NE(e.reason().find("the value of BD1 holds " + std::string(c.why)),
                      std::string::npos)
                << e.reason();
        }
        EXPECT_EQ(ReadText(dir / "p.ini"), "[WAV_FILES]\nBD1=old.wav\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"p.ini"});
    }
}

// Reading only some keys gives exactly what reading the whole file gives for them, whatever
// the file's shape: line ends, repeated sections and keys, comments, quotes, blanks.
TEST(IniFile, LoadingSomeKeysReadsThemAsAWholeLoadWould) {
    const std::vector<std::string> keys = {"BD1", "SD1", "Chna", "HHOP"};
    const char* texts[] = {
        // A header's "[" may be followed by blanks and line breaks before its name.
        ";\"c[wav_ficrs2les]\r\nb]\r\nx=1\n[\rwav_files]\r\nbck.wav\r\nHHOP=a;b#c=d\r\n",
        "[\n\n  WAV_FILES ]\nBD1=x\n",
        "[WAV_FILES]\nBD1=a.wav\nSD1=b.wav\n",
        "\xEF\xBB\xBF[wav_files]\r\nbd1 = a b.wav \r\nsd1=\"  quoted  \"\r\n",
        "[WAV_FILES]\nBD1=first\n[other]\nBD1=not this\n[WAV_FILES]\nBD1=second\nCHNA=c\n",
        "BD1=before any section\n[WAV_FILES]\n; BD1=comment\n# SD1=comment\nSD1=x;y#z=w\n",
        "[ WAV_FILES ]\nBD1=spaced header\n[WAV_FILES\nSD1=no header\n",
        "[WAV_FILES]\rBD1=old mac line ends\rSD1=s\r",
        "[Other]\nBD1=x\n",
        "",
    };
    for (const char* text : texts) {
        TempDir dir;
        WriteText(dir / "p.ini", text);
        IniFile whole;
        IniFile some;
        ASSERT_TRUE(whole.Load(dir / "p.ini").loaded());
        ASSERT_TRUE(some.LoadKeys(dir / "p.ini", "WAV_FILES", keys).loaded());
        EXPECT_EQ(some.HasSection("WAV_FILES"), whole.HasSection("WAV_FILES")) << text;
        for (const std::string& key : keys) {
            EXPECT_EQ(some.Read("WAV_FILES", key), whole.Read("WAV_FILES", key))
                << key << " in " << text;
        }
    }
}

// Replacing values line by line keeps every other line, puts a missing key at the end of its
// section and a missing section at the end; read back, the values are the new ones.
TEST(IniFile, ReplacingValuesKeepsEverythingElse) {
    const std::vector<std::string> keys = {"BD1", "SD1"};
    const std::vector<std::string> values = {"/new/BD1.wav", " blanks "};
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"; mine\n[WAV_FILES]\nbd1=old\n\n[PATTERN]\nBD1 x...\n",
         "; mine\n[WAV_FILES]\nbd1=/new/BD1.wav\n\nSD1=\" blanks \"\n[PATTERN]\nBD1 x...\n"},
        {"[mine]\nkeep=1\n", "[mine]\nkeep=1\n[WAV_FILES]\nBD1=/new/BD1.wav\nSD1=\" blanks \"\n"},
        {"[WAV_FILES]\nSD1=a\nSD1=b\n", "[WAV_FILES]\nSD1=\" blanks \"\nBD1=/new/BD1.wav\n"},
    };
    for (const auto& c : cases) {
        const std::string after = ReplaceIniValues(c.before, "WAV_FILES", keys, values);
        EXPECT_EQ(after, c.after) << c.before;
        IniFile ini;
        ini.LoadText(after);
        EXPECT_EQ(ini.Read("WAV_FILES", "BD1"), "/new/BD1.wav");
        EXPECT_EQ(ini.Read("WAV_FILES", "SD1"), " blanks ");
    }
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

TEST(IniFile, EndlessDeviceIsUnreadableNotAMemoryExhaustion) {
    IniFile ini;
    const IniRead read = ini.Load("/dev/zero");
    EXPECT_FALSE(read.status);
    EXPECT_EQ(read.status.error(), "it is larger than 16 MiB");
}

}  // namespace
}  // namespace brevik

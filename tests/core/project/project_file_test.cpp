/*
 * Checks how project INI files are saved and read back: the [WAV_FILES] section of 24 slot keys,
 * the [PATTERN] section with one step row per slot plus a tempo, and the Encoding key of [BUILD].
 * Saving goes through SaveProjectFile, which rewrites only its own sections of an existing file.
 * Reading goes through LoadProjectFile, LoadProjectPattern and LoadProjectEncoding, and the
 * *OfProjectText and ProjectTextWith* functions do the same work on strings. Tests that touch the
 * disk work in their own TempDir and compare either the raw saved text or the values read back.
 */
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

// The expected text fixes the key spellings and the slot order that other tests rely on: index 0
// is BD1, 3 is SD1 and 23 is Chna. An empty slot is still written as "Key=", and the saved file
// uses LF line ends.
TEST(ProjectFile, EmptyProjectListsAll24KeysInScreenOrder) {
    TempDir dir;
    SlotTexts texts;
    // The third argument is the program folder; with every slot empty there is nothing for it to
    // match.
    ASSERT_NO_THROW(SaveProjectFile(dir / "p.ini", texts, "/opt/brevik/"));
    EXPECT_EQ(ReadText(dir / "p.ini"),
              "[WAV_FILES]\nBD1=\nBD2=\nBD3=\nSD1=\nSD2=\nSD3=\nTomH=\nTomM=\nTomL=\nCowb=\n"
              "Clps=\nShak=\nAgog=\nCong=\nTamb=\nHHCL=\nHHOP=\nTimb=\nRid1=\nRid2=\nClvs=\n"
              "Crs1=\nCrs2=\nChna=\n");
}

TEST(ProjectFile, EveryTypableValueRoundTrips) {
    TempDir dir;
    SlotTexts texts;
    // The values hold blanks at either end, the INI comment and separator characters ; # =,
    // non-ASCII letters, quotes and backslashes. Whatever form the save gives them, loading must
    // hand back exactly the same text.
    const char* values[] = {" /blank/at start.wav",
                            "/blank/at end.wav ",
                            "a;b#c=d.wav",
                            "/home/jörg/Klänge/Bass ß.wav",
                            "\"quoted\"",
                            "relative/kick.wav",
                            "C:\\Old\\Windows\\path.wav",
                            "#hash",
                            ";semicolon"};
    // Only the first nine slots get a value; the other fifteen stay empty and must also load as
    // empty.
    for (std::size_t i = 0; i < std::size(values); ++i) texts[i] = values[i];
    SaveProjectFile(dir / "p.ini", texts, "/opt/brevik/");
    SlotTexts loaded;
    // Filling with "stale" first proves that the load overwrites every slot, including those the
    // file leaves empty.
    loaded.fill("stale");
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
    // On failure the saved file is printed, to show how the value was written.
    EXPECT_EQ(loaded, texts) << ReadText(dir / "p.ini");
}

// The folder is matched as an exact, case-sensitive prefix at position 0, so each value either
// loses the whole prefix or keeps its full text.
TEST(ProjectFile, ProgramFolderIsRemovedOnlyFromTheStart) {
    TempDir dir;
    SlotTexts texts;
    texts[0] = "/opt/brevik/kick.wav";
    texts[1] = "/opt/brevik/sounds/snare.wav";
    texts[2] = "/OPT/Brevik/case.wav";                  // different case: kept whole
    texts[3] = "/home/u/opt/brevik/kick.wav";           // only the middle matches: kept
    // This value holds the folder twice, but neither copy sits at the start.
    texts[4] = "/backup/opt/brevik//opt/brevik/x.wav";  // no prefix: kept whole
    // The save shortens the entries of texts in place; the load that follows proves that the file
    // holds the same shortened values.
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

// The existing file has CRLF line ends, a leading comment, another section, a lower-case section
// name, keys out of screen order, and a key that is no slot.
TEST(ProjectFile, SavingOverKeepsOtherSectionsKeysAndComments) {
    TempDir dir;
    WriteText(
        dir / "p.ini",
        "; my kit\r\n[Notes]\r\nauthor=me\r\n[wav_files]\r\nchna=old china\r\nbd1=old kick\r\n"
        "Mine=keep\r\n");
    SlotTexts texts;
    texts[0] = "new kick";
    texts[23] = "new china";
    // With an empty program folder, no value is shortened.
    SaveProjectFile(dir / "p.ini", texts, "");
    std::string saved = ReadText(dir / "p.ini");
    // The CRLF line ends of the kept lines come back as LF.
    EXPECT_NE(saved.find("; my kit\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Notes]\nauthor=me\n"), std::string::npos) << saved;
    // Keys keep their places and spelling; new keys follow in screen order.
    EXPECT_LT(saved.find("; my kit"), saved.find("[Notes]"));
    // The section name and the keys chna and bd1 keep their lower-case spelling and their places,
    // with only the values replaced. Mine stays where it was, and the 22 missing keys are appended
    // from BD2 on.
    EXPECT_NE(saved.find("[wav_files]\nchna=new china\nbd1=new kick\nMine=keep\nBD2=\nBD3=\n"),
              std::string::npos)
        << saved;
}

// The same text is loaded once with LF and once with CRLF line ends. It has a mixed-case section
// name, keys in the wrong order, blanks around "=", an unknown key, and a last line without a
// newline.
TEST(ProjectFile, LoadMatchesKeysInAnyCaseAndOrderWithEitherLineEnd) {
    TempDir dir;
    for (const char* eol : {"\n", "\r\n"}) {
        std::string text = std::string("[Wav_Files]") + eol + "CHNA=c.wav" + eol + "bd1=k.wav" +
                           eol + "sd1  =  s.wav" + eol + "Unknown=x";  // no newline at the end
        WriteText(dir / "p.ini", text);
        SlotTexts loaded;
        // Slots that the file does not name must come back empty, not "stale".
        loaded.fill("stale");
        ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
        SlotTexts expected;
        expected[0] = "k.wav";
        expected[3] = "s.wav";
        expected[23] = "c.wav";
        EXPECT_EQ(loaded, expected);
    }
}

// A missing section is not an error: the load succeeds and clears every slot, and the BD1 key of
// another section is never taken.
TEST(ProjectFile, MissingSectionEmptiesAllSlots) {
    TempDir dir;
    WriteText(dir / "p.ini", "[Other]\nBD1=x\n");
    SlotTexts loaded;
    loaded.fill("stale");
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
    EXPECT_EQ(loaded, SlotTexts{});
}

// A missing file fails without error text, while a path that exists but cannot be read fails with
// a message. In both cases the slots keep their old values.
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
    // The value is 2046 'x' bytes followed by a two-byte sequence and ".wav", 2052 bytes in all,
    // so a cut at 2,047 bytes would fall inside the two-byte sequence.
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
    // The NUL is appended on its own because a string literal would end there.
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

// An empty file, a line that is no INI text, and another section all load successfully with
// hasSection false. Because hasSection starts true, the load must set it actively.
TEST(ProjectFile, TellsWhetherTheFileHasTheSection) {
    TempDir dir;
    SlotTexts loaded;
    for (const char* text : {"", "root:x:0:0:root:/root:/bin/bash\n", "[OTHER]\nBD1=/a.wav\n"}) {
        WriteText(dir / "p.ini", text);
        bool hasSection = true;
        ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded, &hasSection));
        EXPECT_FALSE(hasSection) << text;
    }
    // A lower-case section with no keys at all still counts as present.
    WriteText(dir / "p.ini", "[wav_files]\n");
    bool hasSection = false;
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded, &hasSection));
    EXPECT_TRUE(hasSection);
}

// A failed save throws IniWriteError instead of returning a status. The first call fails because
// the parent folder does not exist.
TEST(ProjectFile, FailedSaveRaisesTheWriteError) {
    TempDir dir;
    SlotTexts texts;
    EXPECT_THROW(SaveProjectFile(dir / "nofolder/p.ini", texts, ""), IniWriteError);
    // A file that exists but cannot be read is not replaced by our section alone.
    EXPECT_THROW(SaveProjectFile(dir.path(), texts, ""), IniWriteError);
}

// Parses a pattern text. On a parse error it records a test failure and returns an empty
// KitPattern, so the test goes on.
KitPattern Beat(const char* text) {
    Result<KitPattern> pattern = ParseKitPattern(text);
    EXPECT_TRUE(pattern) << pattern.error();
    return pattern ? *pattern : KitPattern{};
}

// Rows of equal length for every slot, so the section alone keeps the pattern's length even
// where its last steps rest; the tempo closes it.
TEST(ProjectPattern, SavedAsOneKeyPerSlotAndTheTempoAndReadBack) {
    TempDir dir;
    SlotTexts texts;
    texts[0] = "kick.wav";
    // The pattern is 8 steps long, the length of its longest row. HHCL's 4 steps are padded with
    // rests to 8, and every slot the text does not name gets 8 rests.
    const KitPattern beat = Beat("tempo 96\nHHCL x.x.\nBD1 x.......\n");
    SaveProjectFile(dir / "p.ini", texts, "", &beat);
    const std::string saved = ReadText(dir / "p.ini");
    EXPECT_NE(saved.find("[PATTERN]\nBD1=x.......\nBD2=........\nBD3=........\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\nHHCL=x.x.....\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nChna=........\nTempo=96\n"), std::string::npos) << saved;
    // An older Brevik reads its slots as before.
    SlotTexts loaded;
    // The [PATTERN] section comes after [WAV_FILES], and LoadProjectFile ignores it.
    ASSERT_TRUE(LoadProjectFile(dir / "p.ini", loaded));
    EXPECT_EQ(loaded, texts);

    const Result<std::optional<KitPattern>> read = LoadProjectPattern(dir / "p.ini");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->has_value());
    const KitPattern& back = **read;
    EXPECT_EQ(back.tempo, 96);
    // The read pattern has one line per slot, in slot order, each 8 steps long, including the
    // slots that only rest.
    ASSERT_EQ(back.lines.size(), std::size_t{SlotCount});
    for (int i = 0; i < SlotCount; ++i) {
        EXPECT_EQ(back.lines[i].slot, i);
        EXPECT_EQ(back.lines[i].steps.size(), 8u) << SlotTable[i].Key;
    }
    EXPECT_EQ(StepsText(back.lines[FindSlot("BD1")].steps), "x.......");
    EXPECT_EQ(StepsText(back.lines[FindSlot("HHCL")].steps), "x.x.....");
    // Writing both patterns into an empty text and comparing the results shows that the read
    // pattern saves exactly as the original did.
    EXPECT_EQ(ProjectTextWithPattern("", back), ProjectTextWithPattern("", beat));
}

TEST(ProjectPattern, ReplacedWhereItStandsAndOtherLinesKept) {
    const std::string before =
        "; mine\n[WAV_FILES]\nBD1=kick.wav\n[pattern]\ntempo=80\nbd1=x...\nMine=keep\n"
        "[Notes]\nauthor=me\n";
    // The new pattern sets no tempo, yet the existing tempo key is rewritten as 120. The unused
    // bd1 row becomes 4 rests in its old place.
    const std::string after = ProjectTextWithPattern(before, Beat("SD1 ..x."));
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(after.rfind("; mine\n[WAV_FILES]\nBD1=kick.wav\n[pattern]\ntempo=120\nbd1=....\n"
                          "Mine=keep\nBD2=....\n",
                          0),
              0u)
        << after;
    EXPECT_NE(after.find("\nSD1=..x.\n"), std::string::npos) << after;
    // Keys that were missing, ending with Bars=2, are appended at the end of the section, before
    // the next section begins.
    EXPECT_NE(after.find("\nChna=....\nBars=2\n[Notes]\nauthor=me\n"), std::string::npos) << after;
}

TEST(ProjectPattern, KeysInAnyCaseAndMissingOnesRest) {
    const Result<std::optional<KitPattern>> read =
        PatternOfProjectText("[Pattern]\nhhcl = x.x.\nsd1=..x\n");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->has_value());
    const KitPattern& p = **read;
    EXPECT_FALSE(p.tempo);  // the window's own tempo stays
    // Length is that of the longest row, 4, while the 3-step sd1 row is kept as written.
    EXPECT_EQ(p.Length(), 4u);
    EXPECT_EQ(StepsText(p.lines[FindSlot("HHCL")].steps), "x.x.");
    EXPECT_EQ(StepsText(p.lines[FindSlot("SD1")].steps), "..x");
    EXPECT_TRUE(p.lines[FindSlot("BD1")].steps.empty());
}

TEST(ProjectPattern, AProjectWithoutTheSectionHasNoPattern) {
    // The three texts have no section, a slot section only, and another section with a slot key.
    // Each must read successfully as an empty optional, never as an error.
    for (const char* text : {"", "[WAV_FILES]\nBD1=kick.wav\n", "[Other]\nBD1=x...\n"}) {
        const Result<std::optional<KitPattern>> read = PatternOfProjectText(text);
        ASSERT_TRUE(read) << text;
        EXPECT_FALSE(read->has_value()) << text;
    }
}

// Pairs one [PATTERN] line with the error text expected after "path: ".
struct WrongPattern {
    const char* section;
    const char* error;
};

// Each error begins with the path, then the section, then the key in its slot-table spelling even
// when the file writes it in lower case. Tempo must be a whole number from 30 to 300.
TEST(ProjectPattern, AWrongValueNamesTheFileAndTheKey) {
    TempDir dir;
    const std::string path = dir / "p.ini";
    const WrongPattern cases[] = {
        {"BD1=x-x.", "[PATTERN] BD1: a step is x (a hit) or . (a rest), not -"},
        {"Tempo=301", "[PATTERN] Tempo: the tempo is a whole number of BPM from 30 to 300"},
        {"tempo=fast", "[PATTERN] Tempo: the tempo is a whole number of BPM from 30 to 300"},
        {"chna=xox", "[PATTERN] Chna: a step is x (a hit) or . (a rest), not o"},
    };
    for (const WrongPattern& c : cases) {
        // [WAV_FILES] comes first, so the error is not caused by a missing slot section.
        WriteText(path, std::string("[WAV_FILES]\n[PATTERN]\n") + c.section + "\n");
        const Result<std::optional<KitPattern>> read = LoadProjectPattern(path);
        ASSERT_FALSE(read) << c.section;
        EXPECT_EQ(read.error(), path + ": " + c.error);
    }
    // 257 is one step over the 256-step limit.
    WriteText(path, "[PATTERN]\nSD2=" + std::string(257, '.') + "\n");
    const Result<std::optional<KitPattern>> tooLong = LoadProjectPattern(path);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error(), path + ": [PATTERN] SD2: more than 256 steps");
    // Another program's keys, or bytes that are no INI text: no pattern, and said so.
    for (const char* section : {"", "Tempo=140\n", "\x01\xFE\x1b[2J\n\xFF=x...\nbd 1=x\n"}) {
        WriteText(path, std::string("[WAV_FILES]\n[PATTERN]\n") + section);
        const Result<std::optional<KitPattern>> none = LoadProjectPattern(path);
        ASSERT_FALSE(none) << section;
        EXPECT_EQ(none.error(), path + ": [PATTERN] holds no slot key, so it is no pattern");
    }
    // What it quotes of the file is escaped and short.
    WriteText(path, "[PATTERN]\nBD1=x\x1b]2;x\x07\nSD1=x\xFF\n");
    EXPECT_EQ(LoadProjectPattern(path).error(),
              path + ": [PATTERN] BD1: a step is x (a hit) or . (a rest), not \\x1b");
    EXPECT_FALSE(LoadProjectPattern(dir / "none.ini"));
    EXPECT_FALSE(LoadProjectPattern(dir.path()));  // a folder cannot be read
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

// Without a [BUILD] section, or with an empty or absent Encoding value, the default Original is
// used. Section, key and value are matched in any case; any other value, trailing words included,
// is refused with an error that quotes "Encoding=".
TEST(ProjectEncoding, ReadFromTheBuildSectionInAnyCaseAndDefaultWithout) {
    struct Case {
        const char* text;
        std::optional<SampleEncoding> encoding;  // none: refused
    };
    const Case cases[] = {
        {"[WAV_FILES]\nBD1=a.wav\n", SampleEncoding::Original},
        {"[BUILD]\nEncoding=nearest\n", SampleEncoding::Nearest},
        {"[build]\nENCODING=Nearest\n", SampleEncoding::Nearest},
        {"[BUILD]\nEncoding=original\n", SampleEncoding::Original},
        {"[BUILD]\nEncoding=\n", SampleEncoding::Original},
        {"[BUILD]\nOther=1\n", SampleEncoding::Original},
        {"[BUILD]\nEncoding=shaped\n", std::nullopt},
        {"[BUILD]\nEncoding=nearest please\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const Result<SampleEncoding> encoding = EncodingOfProjectText(c.text);
        ASSERT_EQ(encoding.ok(), c.encoding.has_value()) << c.text;
        if (c.encoding) {
            EXPECT_EQ(*encoding, *c.encoding) << c.text;
        } else {
            EXPECT_NE(encoding.error().find("Encoding="), std::string::npos) << encoding.error();
        }
    }
    TempDir dir;
    WriteText(dir / "kit.ini", "[BUILD]\nEncoding=bogus\n");
    const Result<SampleEncoding> fromFile = LoadProjectEncoding(dir / "kit.ini");
    ASSERT_FALSE(fromFile);
    // When read from a file, the error also names that file's path.
    EXPECT_NE(fromFile.error().find(dir / "kit.ini"), std::string::npos) << fromFile.error();
}

TEST(ProjectEncoding, SavedOnlyWhenItIsNotTheDefaultOrTheFileAlreadySaysIt) {
    TempDir dir;
    SlotTexts texts;
    texts[0] = "kick.wav";
    // A project of the original encoder stays as an older Brevik wrote it.
    SaveProjectFile(dir / "kit.ini", texts, "", nullptr, SampleEncoding::Original);
    EXPECT_EQ(ReadText(dir / "kit.ini").find("[BUILD]"), std::string::npos);
    // The fifth argument sets the encoding; a non-default value adds the [BUILD] section.
    SaveProjectFile(dir / "kit.ini", texts, "", nullptr, SampleEncoding::Nearest);
    EXPECT_EQ(*LoadProjectEncoding(dir / "kit.ini"), SampleEncoding::Nearest);
    // Back to the default: said, or the old choice would stay.
    SaveProjectFile(dir / "kit.ini", texts, "", nullptr, SampleEncoding::Original);
    EXPECT_EQ(*LoadProjectEncoding(dir / "kit.ini"), SampleEncoding::Original);
    // Saved without an encoding, the file keeps what it says.
    SaveProjectFile(dir / "kit.ini", texts, "", nullptr, SampleEncoding::Nearest);
    SaveProjectFile(dir / "kit.ini", texts, "");
    EXPECT_EQ(*LoadProjectEncoding(dir / "kit.ini"), SampleEncoding::Nearest);
    // Set in a text, every other line stays.
    const std::string text =
        ProjectTextWithEncoding("; mine\n[WAV_FILES]\nBD1=a.wav\n", SampleEncoding::Nearest);
    // The [BUILD] section is appended after the last line, with the value written in lower case.
    EXPECT_EQ(text, "; mine\n[WAV_FILES]\nBD1=a.wav\n[BUILD]\nEncoding=nearest\n");
}

}  // namespace
}  // namespace brevik

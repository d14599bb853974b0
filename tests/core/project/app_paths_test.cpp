/*
 * These tests check how the working folders and the settings file are laid out, created and read
 * back. MakeWorkingFolders builds every path under a given documents folder and creates any
 * directories that are missing. ReadSettings then replaces those defaults in place with the keys
 * the INI file supplies, and WriteSettings writes the three path keys in a fixed order. A pattern
 * section sits beside the paths in the same file: ReadSettingsPattern and WriteSettingsPattern
 * handle it, and each write keeps the file's other sections.
 */
#include "core/project/app_paths.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/eprom/slot_table.h"
#include "core/io/ini_file.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Exists;
using test::Native;
using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(AppPaths, FirstStartCreatesTheTreeAndNoSettingsFile) {
    TempDir home;
    // The temporary home has no Documents folder, so creating Instruments, Projects and Output
    // also means creating every parent level above them.
    std::string docs = home / "Documents";  // an account without a Documents folder yet
    AppPaths p = MakeWorkingFolders(docs);
    EXPECT_EQ(p.AppFolder, docs + Native("/Talvero/Brevik"));
    EXPECT_EQ(p.SettingsFile, docs + Native("/Talvero/Brevik/Brevik.ini"));
    EXPECT_EQ(p.InstrumentsDir, docs + Native("/Talvero/Brevik/Instruments"));
    EXPECT_EQ(p.ProjectsDir, docs + Native("/Talvero/Brevik/Projects"));
    EXPECT_EQ(p.OutputDir, docs + Native("/Talvero/Brevik/Output"));
    for (const auto& d : {p.InstrumentsDir, p.ProjectsDir, p.OutputDir})
        EXPECT_TRUE(Exists(d)) << d;
    EXPECT_FALSE(Exists(p.SettingsFile));
    // When the settings file is missing, ReadSettings sets no flag. The check after it shows that
    // reading never creates the file.
    SettingsRead read = ReadSettings(p);
    EXPECT_FALSE(read.InstrumentsDir || read.ProjectsDir || read.OutputDir);
    EXPECT_FALSE(Exists(p.SettingsFile));
}

TEST(AppPaths, OnlyMissingFoldersAreCreated) {
    TempDir home;
    test::MakeFolder(home / "Talvero");
    test::MakeFolder(home / "Talvero/Brevik");
    test::MakeFolder(home / "Talvero/Brevik/Output");
#ifndef _WIN32
    ::chmod((home / "Talvero/Brevik/Output").c_str(), 0700);
#endif
    WriteText(home / "Talvero/Brevik/Output/keep.bin", "x");
    AppPaths p = MakeWorkingFolders(home.path());
    EXPECT_EQ(ReadText(p.OutputDir + Native("/keep.bin")), "x");
#ifndef _WIN32
    // The mode was set to 0700 before the call, so a folder that had been recreated or
    // re-permissioned would not pass this check.
    struct stat st {};
    ::stat(p.OutputDir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the existing folder was left alone
#endif
    EXPECT_TRUE(Exists(p.InstrumentsDir));
}

TEST(AppPaths, SettingsReplaceDefaultsKeyByKeyAsTheyAre) {
    TempDir home;
    AppPaths p = MakeWorkingFolders(home.path());
    // The keys are matched without regard to case. An empty value counts as absent, so OutputDir
    // keeps its default.
    WriteText(p.SettingsFile, "[appl_paths]\nprojectsdir=/gone/projects\nOutputDir=\n");
    AppPaths read = p;
    // ReadSettings overwrites the AppPaths it is given. Working on a copy keeps p as the reference
    // for the defaults.
    SettingsRead r = ReadSettings(read);
    EXPECT_TRUE(r.ProjectsDir);
    EXPECT_FALSE(r.OutputDir);
    EXPECT_FALSE(r.InstrumentsDir);
    EXPECT_EQ(read.ProjectsDir, "/gone/projects");
    EXPECT_FALSE(Exists("/gone/projects"));  // taken as it is, not created
    EXPECT_EQ(read.OutputDir, p.OutputDir);
    EXPECT_EQ(read.InstrumentsDir, p.InstrumentsDir);
}

TEST(AppPaths, WriteSettingsOrderAndRoundTrip) {
    TempDir home;
    AppPaths p = MakeWorkingFolders(home.path());
    // Non-ASCII letters and spaces must come back byte for byte, with no quoting or escaping.
    p.InstrumentsDir = "/home/jörg/Klänge mit Leerzeichen";
    p.OutputDir = "";
    WriteSettings(p);
    // The order is fixed as OutputDir, ProjectsDir, then InstrumentsDir. An empty path is written
    // as an empty key and is not left out.
    EXPECT_EQ(ReadText(p.SettingsFile), "[APPL_PATHS]\nOutputDir=\nProjectsDir=" + p.ProjectsDir +
                                            "\nInstrumentsDir=/home/jörg/Klänge mit Leerzeichen\n");
    AppPaths again = MakeWorkingFolders(home.path());
    ReadSettings(again);
    EXPECT_EQ(again.InstrumentsDir, p.InstrumentsDir);
}

TEST(AppPaths, NoDocumentsFolderMeansBareSettingsFile) {
    // With an empty documents path every folder comes out empty, and the settings file name falls
    // back to "/Brevik.ini".
    AppPaths p = MakeWorkingFolders("");
    EXPECT_EQ(p.AppFolder, "");
    EXPECT_EQ(p.InstrumentsDir, "");
    EXPECT_EQ(p.SettingsFile, "/Brevik.ini");
}

// The settings file holds nothing of the user's but our three keys: a damaged one is written
// afresh instead of refusing every later write.
TEST(AppPaths, UnreadableSettingsFileIsWrittenAfresh) {
    TempDir dir;
    AppPaths p;
    p.SettingsFile = dir / "Brevik.ini";
    std::string damaged = "[APPL_PATHS]\nOutputDir=/o";
    // The embedded NUL makes the file unreadable as INI, yet the write still succeeds by replacing
    // the whole content.
    damaged += '\0';
    damaged += "ut\n";
    test::WriteText(p.SettingsFile, damaged);
    p.OutputDir = "/out";
    p.ProjectsDir = "/projects";
    p.InstrumentsDir = "/instruments";
    ASSERT_NO_THROW(WriteSettings(p));
    EXPECT_EQ(test::ReadText(p.SettingsFile),
              "[APPL_PATHS]\nOutputDir=/out\nProjectsDir=/projects\nInstrumentsDir=/instruments\n");
}

TEST(AppPaths, UnwritableSettingsFileRaisesErrorNamingIt) {
    AppPaths p;
    // The parent folder does not exist, so the write fails. The error text must carry the full
    // path.
    p.SettingsFile = "/nonexistent-folder/Brevik.ini";
    try {
        WriteSettings(p);
        FAIL();
    } catch (const IniWriteError& e) {
        EXPECT_STREQ(e.what(), "Unable to write to /nonexistent-folder/Brevik.ini");
    }
}

// The settings file keeps a pattern beside the paths, as a project keeps it; each write of one
// leaves the other, and whatever else the file holds, where it stands.
TEST(SettingsPattern, KeptBesideThePathsAndReadBack) {
    TempDir home;
    AppPaths paths;
    paths.SettingsFile = home / "Brevik.ini";
    paths.OutputDir = home / "out";
    // A missing file is a success holding an empty optional, not an error.
    Result<std::optional<KitPattern>> none = ReadSettingsPattern(paths);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value());  // no file yet

    WriteText(paths.SettingsFile, "; mine\n[APPL_PATHS]\nOutputDir=/old\n[Other]\nkept=1\n");
    none = ReadSettingsPattern(paths);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value());  // a file of an older Brevik: no section

    const Result<KitPattern> beat = ParseKitPattern("tempo 77\nSD1 ..x.x...\nHHCL x.x.\n");
    ASSERT_TRUE(beat) << beat.error();
    KitPattern kept = *beat;
    // Bars is changed after parsing so the round trip shows it is stored on its own, apart from
    // the parsed text.
    kept.bars = 12;
    WriteSettingsPattern(paths, kept);
    // The paths are written after the pattern. This write must leave the leading comment, [Other]
    // and [PATTERN] where they stand.
    WriteSettings(paths);
    const std::string text = ReadText(paths.SettingsFile);
    EXPECT_EQ(text.rfind("; mine\n", 0), 0u) << text;
    EXPECT_NE(text.find("[APPL_PATHS]\nOutputDir=" + home / "out" + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[Other]\nkept=1\n"), std::string::npos) << text;
    // A slot the pattern never named is written as rests at the pattern length, and shorter lines
    // are padded. HHCL "x.x." becomes "x.x....." to match SD1's 8 steps.
    EXPECT_NE(text.find("\n[PATTERN]\nBD1=........\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nHHCL=x.x.....\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTempo=77\nBars=12\n"), std::string::npos) << text;

    const Result<std::optional<KitPattern>> back = ReadSettingsPattern(paths);
    ASSERT_TRUE(back) << back.error();
    ASSERT_TRUE(back->has_value());
    EXPECT_EQ((*back)->tempo, 77);
    EXPECT_EQ((*back)->bars, 12);
    // The length is 8, the step count of the longest line.
    EXPECT_EQ((*back)->Length(), 8u);
    EXPECT_EQ(StepsText((*back)->lines[static_cast<std::size_t>(FindSlot("SD1"))].steps),
              "..x.x...");
}

TEST(SettingsPattern, ASectionThatIsNoPatternOrAFileThatCannotBeReadNamesTheFile) {
    TempDir home;
    AppPaths paths;
    paths.SettingsFile = home / "Brevik.ini";
    struct Case {
        const char* name;
        std::string text;
        std::string said;  // after the file's name
    };
    const Case cases[] = {
        {"a wrong bar count", "[PATTERN]\nBD1=x...\nBars=0\n",
         ": [PATTERN] Bars: the number of bars is a whole number from 1 to 64"},
        {"no slot key", "[PATTERN]\nTempo=100\n",
         ": [PATTERN] holds no slot key, so it is no pattern"},
        {"a NUL byte", std::string("[PATTERN]\nBD1=x\0..\n", 18), ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(paths.SettingsFile, c.text);
        const Result<std::optional<KitPattern>> read = ReadSettingsPattern(paths);
        ASSERT_FALSE(read);
        // rfind at position 0 returning 0 means the error begins with the file name followed by
        // the expected text.
        EXPECT_EQ(read.error().rfind(paths.SettingsFile + c.said, 0), 0u) << read.error();
    }
}

}  // namespace
}  // namespace brevik

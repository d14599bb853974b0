#include "commands/startup_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/dialog_requests.h"
#include "core/io/file_system.h"
#include "support/command_fixture.h"

namespace brevik {
namespace {

using test::Message;
using test::Native;
using test::ScriptedUi;
using test::TempDir;

TEST(FormCreate, FirstStartMakesFoldersSetsDialogsAndStatus) {
    TempDir home;
    ScriptedUi ui;
    AppState state(ui);
    FormCreate(state, home / "Documents");
    std::string app = home / "Documents/Talvero/Brevik";
    EXPECT_EQ(ui.statusTexts, std::vector<std::string>{"User's Document Path: " + app});
    EXPECT_EQ(state.folders.OpenInstr, app + Native("/Instruments"));
    EXPECT_EQ(state.folders.OpenProject, app + Native("/Projects"));
    EXPECT_EQ(state.folders.SaveProject, app + Native("/Projects"));
    EXPECT_EQ(state.folders.SaveBINFile, app + Native("/Output"));
    EXPECT_EQ(state.folders.OpenBIN, app + Native("/Output"));
    for (const char* d : {"/Instruments", "/Projects", "/Output"})
        EXPECT_TRUE(test::Exists(app + Native(d)));
    EXPECT_FALSE(test::Exists(app + Native("/Brevik.ini")));
}

TEST(FormCreate, StoredFoldersMoveOnlyTheirDialogsAndNotTheStatus) {
    TempDir home;
    std::string app = home / "Documents/Talvero/Brevik";
    {
        ScriptedUi ui;
        AppState first(ui);
        FormCreate(first, home / "Documents");
    }
    test::WriteText(app + Native("/Brevik.ini"),
                    "[APPL_PATHS]\nOutputDir=\nProjectsDir=/elsewhere/proj\n");
    ScriptedUi ui;
    AppState state(ui);
    FormCreate(state, home / "Documents");
    EXPECT_EQ(state.folders.OpenProject, "/elsewhere/proj");
    EXPECT_EQ(state.folders.SaveProject, "/elsewhere/proj");
    EXPECT_EQ(state.folders.OpenInstr, app + Native("/Instruments"));
    EXPECT_EQ(state.folders.OpenBIN, app + Native("/Output"));
    EXPECT_EQ(ui.statusTexts, std::vector<std::string>{"User's Document Path: " + app});
}

TEST(FormCreate, NoDocumentsFolderLeavesEverythingEmpty) {
    ScriptedUi ui;
    AppState state(ui);
    FormCreate(state, "");
    EXPECT_TRUE(ui.statusTexts.empty());
    EXPECT_EQ(state.folders.OpenInstr, "");
    EXPECT_EQ(state.paths.SettingsFile, "/Brevik.ini");
}

// Working folders that cannot be created are said once at start-up, where and why; the status
// bar shows no folder that is not there, and no dialog starts in one.
TEST(FormCreate, FoldersThatCannotBeCreatedAreSaidOnceWithTheReason) {
    struct Case {
        const char* name;
        std::string file;       // a regular file in the way, under home
        std::string documents;  // under home
        std::string failing;    // the first folder that cannot be created, under home
        bool othersMade;        // Instruments and Output are there all the same
    };
    const Case cases[] = {
        {"Documents under a file", "home", "home/Documents", "home/Documents", false},
        {"Talvero is a file", "Documents/Talvero", "Documents", "Documents/Talvero", false},
        {"Projects is a file", "Documents/Talvero/Brevik/Projects", "Documents",
         "Documents/Talvero/Brevik/Projects", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::filesystem::create_directories(std::filesystem::path(home / c.file).parent_path());
        test::WriteText(home / c.file, "in the way");
        // The system's own words for what stands in the way.
        const Status probe = CreateFolder(home / (c.file + "/x"));
        ASSERT_FALSE(probe);
        const std::string why =
            KindOf(home / c.failing) == FileKind::Regular ? "it is not a folder" : probe.error();
        ScriptedUi ui;
        AppState state(ui);
        FormCreate(state, home / c.documents);
        const std::string app = home / (c.documents + "/Talvero/Brevik");
        EXPECT_EQ(ui.messages,
                  (std::vector<Message>{{"Brevik's working folders cannot be created in " + app +
                                             ":\n" + home / c.failing + ": " + why,
                                         "Brevik", Buttons::Ok, Icon::Warning}}));
        EXPECT_TRUE(ui.statusTexts.empty());
        const std::string instruments = c.othersMade ? app + Native("/Instruments") : "";
        const std::string output = c.othersMade ? app + Native("/Output") : "";
        const struct {
            FileDialog dialog;
            std::string folder;
        } starts[] = {
            {FileDialog::OpenProject, ""},           {FileDialog::SaveProject, ""},
            {FileDialog::OpenKitPattern, ""},        {FileDialog::OpenInstr, instruments},
            {FileDialog::OpenAnySound, instruments}, {FileDialog::SaveBINFile, output},
            {FileDialog::OpenBIN, output},           {FileDialog::SaveKitRender, output},
        };
        for (const auto& start : starts) {
            EXPECT_EQ(DialogRequest(state, start.dialog).initialDir, start.folder)
                << static_cast<int>(start.dialog);
        }
        // The settings file's place is kept, for its own messages to name.
        EXPECT_EQ(state.paths.SettingsFile, app + Native("/Brevik.ini"));
    }
}

class HelpDocuments : public test::CommandTest {};

TEST_F(HelpDocuments, MissingDocumentOrFailingViewerGivesTheMessage) {
    test::MakeFolder(home / "prog");
    test::WriteText(home / "prog/Brevik.pdf", "%PDF");
    OpenHelpDocument(state, "Brevik.pdf");
    EXPECT_EQ(ui.documents, std::vector<std::string>{home / "prog/Brevik.pdf"});
    EXPECT_TRUE(ui.messages.empty());

    OpenHelpDocument(state, "R100_Aspen_Install.pdf");
    EXPECT_EQ(ui.documents.size(), 1u);  // never handed to the viewer
    ui.documentsOpen = false;
    OpenHelpDocument(state, "Brevik.pdf");
    EXPECT_EQ(ui.messages,
              (std::vector<Message>{{"ERROR: Could not find the file \"R100_Aspen_Install.pdf\".",
                                     "Brevik Help", Buttons::Ok, Icon::None},
                                    {"ERROR: Could not find the file \"Brevik.pdf\".",
                                     "Brevik Help", Buttons::Ok, Icon::None}}));
}

// An installed program (<prefix>/bin/brevik) keeps its documents in <prefix>/share/brevik/;
// the build tree keeps them beside the executable, and that copy comes first.
TEST_F(HelpDocuments, FoundBesideTheProgramOrInTheInstalledDataFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // under home
        std::string opened;              // under home; "" when the message comes instead
    };
    const Case cases[] = {
        {"installed only", {"share/brevik/Brevik.pdf"}, "share/brevik/Brevik.pdf"},
        {"build tree only", {"prog/Brevik.pdf"}, "prog/Brevik.pdf"},
        {"both: the program's own first",
         {"prog/Brevik.pdf", "share/brevik/Brevik.pdf"},
         "prog/Brevik.pdf"},
        {"a folder of that name is no document",
         {"share/brevik/Brevik.pdf/x", "prog/Brevik.pdf/x"},
         ""},
        {"another program's data folder is not looked in", {"share/other/Brevik.pdf"}, ""},
        {"nowhere", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir prefix;
        for (const std::string& file : c.files) {
            const std::string path = prefix / file;
            std::filesystem::create_directories(test::FsPath(path).parent_path());
            test::WriteText(path, "%PDF");
        }
        if (!test::Exists(prefix / "prog")) test::MakeFolder(prefix / "prog");
        state.programFolder = prefix / "prog/";
        ui.documents.clear();
        ui.messages.clear();
        OpenHelpDocument(state, "Brevik.pdf");
        if (c.opened.empty()) {
            EXPECT_TRUE(ui.documents.empty());
            EXPECT_EQ(ui.messages,
                      (std::vector<Message>{{"ERROR: Could not find the file "
                                             "\"Brevik.pdf\".",
                                             "Brevik Help", Buttons::Ok, Icon::None}}));
        } else {
            EXPECT_EQ(ui.documents, std::vector<std::string>{prefix / c.opened});
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

TEST(HelpDocumentFolders, TheProgramFolderThenTheDataFolderBesideItsParent) {
    struct Case {
        std::string programFolder;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"/usr/bin/", {"/usr/bin/", "/usr/share/brevik/"}},
        {"/opt/brevik/bin/", {"/opt/brevik/bin/", "/opt/brevik/share/brevik/"}},
        {"/home/me/brevik/build/app/",
         {"/home/me/brevik/build/app/", "/home/me/brevik/build/share/brevik/"}},
        {"/bin/", {"/bin/", "/share/brevik/"}},
        {"prog/", {"prog/"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programFolder);
        std::vector<std::string> expected;
        for (const std::string& folder : c.folders) expected.push_back(Native(folder));
        EXPECT_EQ(HelpDocumentFolders(Native(c.programFolder)), expected);
    }
}

}  // namespace
}  // namespace brevik

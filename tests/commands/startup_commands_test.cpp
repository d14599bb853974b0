#include "commands/startup_commands.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace brevik

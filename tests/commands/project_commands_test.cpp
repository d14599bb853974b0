/*
 * Tests SaveProject, OpenProject and NewProject. Each test sets slot texts, scripts the dialogs
 * and messages the command is expected to show, runs it through Click, and checks slot texts,
 * gauges, the status bar, the remembered folders and the settings file. Saving stores a path under
 * home/prog as its bare file name and shows that stored form in the slot. A refused or failed save
 * leaves the old file, ProjectsDir and the status bar untouched.
 */
#include "commands/project_commands.h"

#include <gtest/gtest.h>

#include "core/io/ini_file.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadText;

// The exact question asked when the chosen project file already exists.
const Message kOverwrite{"File already exists. Overwrite?", "Confirm Overwrite", Buttons::OkCancel,
                         Icon::Warning};

class ProjectCommands : public test::CommandTest {
  protected:
    // proj holds the project files and prog holds sounds. A slot path under prog is saved as its
    // bare name.
    void SetUp() override {
        CommandTest::SetUp();
        test::MakeFolder(home / "proj");
        test::MakeFolder(home / "prog");
    }
};

// Slot 0 lies under prog and is shortened; slot 1 lies elsewhere and is kept whole.
TEST_F(ProjectCommands, SaveShortensWritesAndRemembers) {
    ui.slotTexts[0] = home / "prog/kick.wav";
    ui.slotTexts[1] = "/elsewhere/snare.wav";
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "proj/kit.ini"}});
    Click([&] { SaveProject(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Save WAV Titles to Project File");
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "NewR100Project.ini");
    EXPECT_EQ(ui.fileDialogs[0].filters,
              (std::vector<FileFilter>{{"Project Files (*.INI)", {"*.INI"}}}));
    EXPECT_EQ(ui.slotTexts[0], "kick.wav");  // the box shows the stored form
    std::string text = ReadText(home / "proj/kit.ini");
    // rfind at position 0 checks that the text starts with the section; an empty slot is still
    // written, as "BD3=".
    EXPECT_EQ(text.rfind("[WAV_FILES]\nBD1=kick.wav\nBD2=/elsewhere/snare.wav\nBD3=\n", 0), 0u)
        << text;
    EXPECT_EQ(state.paths.ProjectsDir, home / "proj");
    EXPECT_EQ(state.folders.OpenProject, home / "proj");
    // Saving moves the open dialog's folder and ProjectsDir, but the save dialog's folder stays at
    // its default.
    EXPECT_EQ(state.folders.SaveProject,
              appFolder() + test::Native("/Projects"));  // the open dialog moves only
    EXPECT_EQ(ui.StatusText(), "Projects Dir: " + home / "proj");
    IniFile settings;
    // ProjectsDir also reaches the settings file, not only the state.
    ASSERT_TRUE(settings.Load(settingsFile()).loaded());
    EXPECT_EQ(settings.Read("APPL_PATHS", "ProjectsDir"), home / "proj");
}

// The first click cancels the dialog, and the second declines to overwrite the existing file.
TEST_F(ProjectCommands, SaveCancelledOrDeclinedWritesNothing) {
    test::WriteText(home / "proj/kit.ini", "mine");
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, std::nullopt},
               Expect::FileDialog{FileDialog::SaveProject, home / "proj/kit.ini"},
               Expect::Message{kOverwrite, Answer::Cancel}});
    Click([&] { SaveProject(state); });
    Click([&] { SaveProject(state); });
    EXPECT_EQ(ReadText(home / "proj/kit.ini"), "mine");
    EXPECT_EQ(state.paths.ProjectsDir, appFolder() + test::Native("/Projects"));
    // No status text was set at all, not even a blank one.
    EXPECT_TRUE(ui.statusTexts.empty());
}

// A slot path with a line break would become a key of its own and build another image: the
// save is refused naming the slot, the old project stays, nothing is remembered.
TEST_F(ProjectCommands, APathAProjectCannotHoldIsRefusedAndNothingWritten) {
    test::WriteText(home / "proj/kit.ini", "[WAV_FILES]\nBD1=old.wav\n");
    // Slot 1 (BD2) holds a line break followed by a BD1 line, which would read back as a key of
    // its own.
    ui.slotTexts[1] = home / "new\nBD1=/x.wav";
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "proj/kit.ini"},
               Expect::Message{kOverwrite, Answer::Ok},
               Expect::Error{"Unable to write to " + home / "proj/kit.ini" +
                                 "\nThe value of BD2 holds a line break",
                             true}});
    Click([&] { SaveProject(state); });
    EXPECT_EQ(ReadText(home / "proj/kit.ini"), "[WAV_FILES]\nBD1=old.wav\n");
    EXPECT_EQ(state.paths.ProjectsDir, appFolder() + test::Native("/Projects"));
    EXPECT_TRUE(ui.statusTexts.empty());
}

// The chosen folder does not exist, so the write fails.
TEST_F(ProjectCommands, UnwritableProjectIsReportedAndNothingRemembered) {
    ui.slotTexts[0] = home / "prog/kick.wav";
    ui.Script({Expect::FileDialog{FileDialog::SaveProject, home / "no-folder/kit.ini"},
               NoTemporaryFileIn(home / "no-folder/kit.ini", home / "no-folder")});
    Click([&] { SaveProject(state); });
    // The slot still shows its shortened form, even though nothing was written.
    EXPECT_EQ(ui.slotTexts[0], "kick.wav");
    EXPECT_EQ(state.paths.ProjectsDir, appFolder() + test::Native("/Projects"));
    EXPECT_TRUE(ui.statusTexts.empty());
    // Nothing was remembered, so no settings file exists.
    EXPECT_FALSE(test::Exists(settingsFile()));
}

TEST_F(ProjectCommands, OpenSetsTextsThenGaugesAndRemembers) {
    // 8191 bytes against 8192 gives 99.99 %, shown as 99, so the gauge rounds down.
    test::WriteBytes(home / "k.wav", std::vector<std::uint8_t>(8191));
    test::WriteBytes(home / "prog/beside.wav", std::vector<std::uint8_t>(100));
    // The section and key names are lower case here and still fill BD1, so they match without
    // regard to case.
    test::WriteText(home / "proj/kit.ini",
                    "[wav_files]\nbd1=" + home / "k.wav" + "\nBD2=beside.wav\nSD1=/missing.wav\n");
    // Stale values in every slot show that opening sets each slot, including empty ones for keys
    // the file lacks.
    ui.slotTexts.fill("stale");
    ui.gauges.fill(77);
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "proj/kit.ini"}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.fileDialogs[0].title, "Load WAV Titles from Project File");
    EXPECT_EQ(ui.slotTexts[0], home / "k.wav");
    EXPECT_EQ(ui.gauges[0], 99);  // 8,191 of 8,192 bytes
    EXPECT_EQ(ui.slotTexts[1], "beside.wav");
    // beside.wav is measured from the current folder, not from prog, so it reads as empty.
    EXPECT_EQ(ui.gauges[1], 0);  // measured as written, from the current folder
    EXPECT_EQ(ui.slotTexts[3], "/missing.wav");
    EXPECT_EQ(ui.gauges[3], 0);
    EXPECT_EQ(ui.slotTexts[2], "");
    EXPECT_EQ(ui.gauges[23], 0);
    // Opening moves the save dialog's folder and leaves the open dialog's folder, the reverse of
    // saving.
    EXPECT_EQ(state.folders.SaveProject, home / "proj");
    EXPECT_EQ(state.folders.OpenProject, appFolder() + test::Native("/Projects"));
    EXPECT_EQ(ui.StatusText(), "Projects Dir: " + home / "proj");
    EXPECT_TRUE(test::Exists(settingsFile()));
}

// A typed name that does not exist changes no slot and shows no message, yet its folder is
// remembered.
TEST_F(ProjectCommands, OpenMissingFileChangesNoSlotButRemembersFolder) {
    ui.slotTexts[0] = "kept";
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "proj/typed.ini"}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[0], "kept");
    EXPECT_EQ(state.paths.ProjectsDir, home / "proj");
    EXPECT_EQ(ui.StatusText(), "Projects Dir: " + home / "proj");
}

TEST_F(ProjectCommands, OpenUnreadableFileSaysSoAndChangesNoSlot) {
    // A folder named like a project cannot be read as a file, which leads to the error message.
    test::MakeFolder(home / "proj/folder.ini");
    ui.slotTexts[0] = "kept";
    ui.Script({Expect::FileDialog{FileDialog::OpenProject, home / "proj/folder.ini"},
               Expect::Message{"Unable to read project file:\n" + home / "proj/folder.ini", "Error",
                               Buttons::Ok, Icon::None}});
    Click([&] { OpenProject(state); });
    EXPECT_EQ(ui.slotTexts[0], "kept");
    EXPECT_EQ(state.paths.ProjectsDir, home / "proj");
}

// New asks nothing and shows nothing: it empties every slot text and gauge and leaves the status
// bar as it was.
TEST_F(ProjectCommands, NewEmptiesEverySlotAndNothingElse) {
    ui.slotTexts.fill("x");
    ui.gauges.fill(5);
    ui.SetStatusText("before");
    ui.Script({});  // nothing asked, nothing shown
    Click([&] { NewProject(state); });
    EXPECT_EQ(ui.slotTexts, SlotTexts{});
    EXPECT_EQ(ui.gauges, (std::array<int, SlotCount>{}));
    EXPECT_EQ(ui.StatusText(), "before");
}

}  // namespace
}  // namespace brevik

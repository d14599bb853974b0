/*
 * Covers start-up commands. FormCreate makes the working folders under a documents folder, points
 * each file dialog at them unless the settings file stores another folder, and reports once any
 * folder it cannot create. OpenHelpDocument and HelpDocumentFolders find help documents beside the
 * program or in a share/brevik folder beside its parent. OpenStartupFiles sorts paths given at
 * start into projects, EPROM images and sounds: projects open first, then sounds fill the first
 * empty slots. FormCreate and HelpDocumentFolders tests build their own TempDir, ScriptedUi and
 * AppState; the rest use the CommandTest fixture's home, state and ui.
 */
#include "commands/startup_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/dialog_requests.h"
#include "commands/project_commands.h"
#include "core/eprom/image_builder.h"
#include "core/io/file_system.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::Native;
using test::ScriptedUi;
using test::TempDir;

// Label of the text prompt that asks where an opened image is unpacked for editing.
const char* const kEditFolderLabel = "Folder for the slot sounds and the project file:";

TEST(FormCreate, FirstStartMakesFoldersSetsDialogsAndStatus) {
    TempDir home;
    ScriptedUi ui;
    AppState state(ui);
    // The application folder is built from the documents folder given to FormCreate.
    std::string app = home / "Documents/Talvero/Brevik";
    // The only exchange at first start is the status text naming the application folder.
    ui.Script({Expect::Status{"User's Document Path: " + app}});
    FormCreate(state, home / "Documents");
    ui.ExpectScriptUsedUp();
    EXPECT_EQ(state.folders.OpenInstr, app + Native("/Instruments"));
    EXPECT_EQ(state.folders.OpenProject, app + Native("/Projects"));
    EXPECT_EQ(state.folders.SaveProject, app + Native("/Projects"));
    EXPECT_EQ(state.folders.SaveBINFile, app + Native("/Output"));
    EXPECT_EQ(state.folders.OpenBIN, app + Native("/Output"));
    for (const char* d : {"/Instruments", "/Projects", "/Output"})
        EXPECT_TRUE(test::Exists(app + Native(d)));
    // Making the folders writes no settings file.
    EXPECT_FALSE(test::Exists(app + Native("/Brevik.ini")));
}

TEST(FormCreate, StoredFoldersMoveOnlyTheirDialogsAndNotTheStatus) {
    TempDir home;
    std::string app = home / "Documents/Talvero/Brevik";
    {
        ScriptedUi ui;
        AppState first(ui);
        // A first run in a block makes the folders before the settings file is written into them.
        FormCreate(first, home / "Documents");
    }
    // An empty OutputDir counts as not stored, so only ProjectsDir moves dialogs away from the
    // defaults.
    test::WriteText(app + Native("/Brevik.ini"),
                    "[APPL_PATHS]\nOutputDir=\nProjectsDir=/elsewhere/proj\n");
    ScriptedUi ui;
    AppState state(ui);
    // The status text still names the application folder, not a stored one.
    ui.Script({Expect::Status{"User's Document Path: " + app}});
    FormCreate(state, home / "Documents");
    ui.ExpectScriptUsedUp();
    EXPECT_EQ(state.folders.OpenProject, "/elsewhere/proj");
    EXPECT_EQ(state.folders.SaveProject, "/elsewhere/proj");
    EXPECT_EQ(state.folders.OpenInstr, app + Native("/Instruments"));
    EXPECT_EQ(state.folders.OpenBIN, app + Native("/Output"));
}

TEST(FormCreate, NoDocumentsFolderLeavesEverythingEmpty) {
    ScriptedUi ui;
    AppState state(ui);
    ui.Script({});
    // With no documents folder, no status is set and no dialog folder is filled in.
    FormCreate(state, "");
    EXPECT_TRUE(ui.statusTexts.empty());
    EXPECT_EQ(state.folders.OpenInstr, "");
    // The settings path is still built, from an empty application folder and the file name.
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
    // A regular file is put where a folder in the chain must go. Only when Projects fails are
    // Instruments and Output still made.
    const Case cases[] = {
        {"Documents under a file", "home", "home/Documents", "home/Documents", false},
        {"Talvero is a file", "Documents/Talvero", "Documents", "Documents/Talvero", false},
        {"Projects is a file", "Documents/Talvero/Brevik/Projects", "Documents",
         "Documents/Talvero/Brevik/Projects", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        // Creates the parents of the blocking file so that only that file stands in the way.
        std::filesystem::create_directories(std::filesystem::path(home / c.file).parent_path());
        test::WriteText(home / c.file, "in the way");
        // The system's own words for what stands in the way.
        const Status probe = CreateFolder(home / (c.file + "/x"));
        ASSERT_FALSE(probe);
        // When the failing folder is the blocking file itself, the reason is "it is not a folder".
        // In the first case the file home/home lies above the failing home/home/Documents, so the
        // system's text is used.
        const std::string why =
            KindOf(home / c.failing) == FileKind::Regular ? "it is not a folder" : probe.error();
        ScriptedUi ui;
        AppState state(ui);
        const std::string app = home / (c.documents + "/Talvero/Brevik");
        ui.Script({Expect::Message{"Brevik's working folders cannot be created in " + app + ":\n" +
                                       home / c.failing + ": " + why,
                                   "Brevik", Buttons::Ok, Icon::Warning}});
        FormCreate(state, home / c.documents);
        ui.ExpectScriptUsedUp();
        EXPECT_TRUE(ui.statusTexts.empty());
        // Dialogs whose folder could not be made start in no folder at all.
        const std::string instruments = c.othersMade ? app + Native("/Instruments") : "";
        const std::string output = c.othersMade ? app + Native("/Output") : "";
        const struct {
            FileDialog dialog;
            std::string folder;
        } starts[] = {
            {FileDialog::OpenProject, ""},
            {FileDialog::SaveProject, ""},
            {FileDialog::OpenKitPattern, ""},
            {FileDialog::OpenInstr, instruments},
            {FileDialog::OpenAnySound, instruments},
            {FileDialog::SaveBINFile, output},
            {FileDialog::OpenBIN, output},
            {FileDialog::SaveKitRender, output},
            {FileDialog::OpenImageForExport, output},
        };
        // Every file dialog's starting folder is checked, including those for the folder that
        // failed.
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
    // Any regular file with the document's name counts as found.
    test::WriteText(home / "prog/Brevik.pdf", "%PDF");
    // First the document opens. Then the unknown name gives its message without reaching the
    // viewer. Then the viewer fails, which is scripted with false and gives the same not-found
    // message.
    ui.Script({Expect::Document{home / "prog/Brevik.pdf"},
               // Never handed to the viewer.
               Expect::Message{"ERROR: Could not find the file \"R100_Aspen_Install.pdf\".",
                               "Brevik Help", Buttons::Ok, Icon::None},
               Expect::Document{home / "prog/Brevik.pdf", false},
               Expect::Message{"ERROR: Could not find the file \"Brevik.pdf\".", "Brevik Help",
                               Buttons::Ok, Icon::None}});
    OpenHelpDocument(state, "Brevik.pdf");
    OpenHelpDocument(state, "R100_Aspen_Install.pdf");
    OpenHelpDocument(state, "Brevik.pdf");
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
        // The program folder must exist even in cases that place no file in it.
        if (!test::Exists(prefix / "prog")) test::MakeFolder(prefix / "prog");
        // A trailing separator is expected, as in HelpDocumentFolders.
        state.programFolder = prefix / "prog/";
        // An empty opened path means the not-found message is expected instead of a document.
        if (c.opened.empty()) {
            ui.Script({Expect::Message{"ERROR: Could not find the file \"Brevik.pdf\".",
                                       "Brevik Help", Buttons::Ok, Icon::None}});
        } else {
            ui.Script({Expect::Document{prefix / c.opened}});
        }
        OpenHelpDocument(state, "Brevik.pdf");
        ui.ExpectScriptUsedUp();
    }
}

TEST(HelpDocumentFolders, TheProgramFolderThenTheDataFolderBesideItsParent) {
    struct Case {
        std::string programFolder;
        std::vector<std::string> folders;
    };
    // The data folder is share/brevik beside the program folder's parent. A relative folder with
    // no parent, or an empty folder, gets no data folder.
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
        // Native turns the separators into the platform's own, so the cases run unchanged on
        // Windows.
        for (const std::string& folder : c.folders) expected.push_back(Native(folder));
        EXPECT_EQ(HelpDocumentFolders(Native(c.programFolder)), expected);
    }
}

// Files given to the program when it starts (the desktop's Open With, the command line).
class StartupFiles : public test::CommandTest {
  protected:
    // Slot indexes as size_t, for indexing the slot vectors.
    static std::size_t At(const char* key) { return static_cast<std::size_t>(FindSlot(key)); }
    std::string ProjectsDir() const { return appFolder() + Native("/Projects"); }

    // A slot sound as Browse takes it without a question: 16-bit mono at 31250 Hz.
    std::string Sound(const std::string& name) {
        test::WriteRampWav(home / name, 1000);
        return home / name;
    }
    // Writes a project file holding only a WAV_FILES section with the given KEY=path lines.
    std::string Project(const std::string& name, const std::string& lines) {
        test::WriteText(home / name, "[WAV_FILES]\n" + lines);
        return home / name;
    }
    void Open(const std::vector<std::string>& paths) {
        // Each call runs as one click, so the script and status checks cover the whole batch of
        // paths.
        Click([&] { OpenStartupFiles(state, paths); });
    }
};

TEST_F(StartupFiles, AProjectOpensAsOpenProjectFileOpensIt) {
    const std::string kick = Sound("kick.wav");
    const std::string project = Project("kit.ini", "SD2=" + kick + "\n");
    ui.Script({});
    Open({project});
    EXPECT_EQ(ui.slotTexts[At("SD2")], kick);
    // Slots that the project does not name stay empty.
    EXPECT_EQ(ui.slotTexts[At("BD1")], "");
    EXPECT_EQ(state.projectFile, project);
    // The project's folder is remembered and shown as the projects folder.
    EXPECT_EQ(ui.statusTexts, std::vector<std::string>{"Projects Dir: " + home.path()});

    // One it cannot read gives Open's own message, word for word.
    test::WriteText(home / "with-nul-byte.ini", std::string("[WAV_FILES]\nBD1=a\0b\n", 20));
    const Message unreadable{"Unable to read project file:\n" + home / "with-nul-byte.ini",
                             "Error"};
    ui.Script({Expect::Message{unreadable}});
    Open({home / "with-nul-byte.ini"});
    ui.ExpectScriptUsedUp();
    ui.Script({Expect::Message{unreadable}});
    // OpenProjectFile called directly shows the same message, which shows that start-up uses it.
    Click([&] { OpenProjectFile(state, home / "with-nul-byte.ini"); });
    EXPECT_EQ(ui.slotTexts[At("SD2")], kick);  // no slot changed
}

TEST_F(StartupFiles, AnErrorThatEndsOneFileLeavesTheNextToOpen) {
    // Each project remembers its folder in the settings file, which cannot be written here.
    test::MakeFolder(settingsFile());
    const std::string kick = Sound("kick.wav");
    // Both projects and the sound remember a folder.
    const Expect::Error unwritable{"Unable to write to " + settingsFile(), true};
    // One error for each of the three files that remembers a folder. Each error ends only its own
    // file, and the next still opens.
    ui.Script({unwritable, unwritable, unwritable});
    Open({Project("first.ini", "BD1=" + kick + "\n"), Project("second.ini", "SD1=" + kick + "\n"),
          Sound("snare.wav")});
    EXPECT_EQ(ui.slotTexts[At("BD1")], home / "snare.wav");  // the second project emptied it
    EXPECT_EQ(ui.slotTexts[At("SD1")], kick);
    // The last project opened becomes the current project.
    EXPECT_EQ(state.projectFile, home / "second.ini");
}

TEST_F(StartupFiles, AnImageOpensForEditingAsTheToolsMenuOpensIt) {
    const std::string kick = Sound("kick.wav");
    SlotTexts texts;
    texts[At("BD2")] = kick;
    // Named as no image usually is: the bytes tell an image.
    ASSERT_TRUE(BuildEpromImage(home / "burned.rom", texts, "/nonexistent/", nullptr));
    // The prompt proposes a folder in Projects named after the image, and is answered with
    // home/edit.
    ui.Script({Expect::Text{kEditFolderLabel, ProjectsDir() + Native("/burned"), home / "edit"}});
    Open({home / "burned.rom"});
    // The unpacked sound is named after its slot key, in the chosen folder.
    EXPECT_EQ(ui.slotTexts[At("BD2")], home / "edit/BD2.wav");
    EXPECT_EQ(ui.StatusText(), "Opened burned.rom for editing: " + home / "edit/burned.ini");
}

TEST_F(StartupFiles, SoundsGoIntoTheFirstEmptySlotsAfterAProjectGivenWithThem) {
    const std::string kick = Sound("kick.wav");
    const std::string snare = Sound("snare.wav");
    const std::string hat = Sound("hat.wav");
    // The project comes last on the command line and still opens first, keeping BD2 and the
    // slots after it for the sounds.
    const std::string project = Project("kit.ini", "BD1=" + kick + "\nBD3=" + kick + "\n");
    ui.Script({});
    // The sounds come before the project on the command line.
    Open({snare, hat, project});
    EXPECT_EQ(ui.slotTexts[At("BD1")], kick);
    // The project holds BD1 and BD3, so snare takes BD2, the first empty slot.
    EXPECT_EQ(ui.slotTexts[At("BD2")], snare);
    EXPECT_EQ(ui.slotTexts[At("BD3")], kick);
    // hat passes over BD3, which the project filled, and lands in SD1.
    EXPECT_EQ(ui.slotTexts[At("SD1")], hat);
    // A positive gauge shows that the sound was measured, as Browse measures it.
    EXPECT_GT(ui.gauges[At("SD1")], 0);
    // The last status comes from the sounds, which remember the instruments folder.
    EXPECT_EQ(ui.StatusText(), "Instruments Dir: " + home.path());
}

TEST_F(StartupFiles, ASoundThatIsNoSlotSoundIsOfferedPreparationAsADropIs) {
    test::WavFixture stereo;
    stereo.channels = 2;
    stereo.samples.assign(2000, 100);
    test::WriteWav(home / "stereo.wav", stereo);
    // Cancel leaves it out; the next sound takes the slot it would have had.
    ui.Script({Expect::Message{
        "\"stereo.wav\" is not a 16-bit mono WAV file at 31250 Hz that "
        "fits Bass Drum 1.\nPrepare a copy that does, or use the file as "
        "it is?",
        "Prepare Sound", Buttons::PrepareUseAsIsCancel, Icon::Question, Answer::Cancel}});
    Open({home / "stereo.wav", Sound("kick.wav")});
    // With the stereo file left out, kick takes BD1.
    EXPECT_EQ(ui.slotTexts[At("BD1")], home / "kick.wav");
    EXPECT_EQ(ui.slotTexts[At("BD2")], "");
}

TEST_F(StartupFiles, WhatIsNotThereOrNoFileIsNamedAndNothingChanges) {
    // A folder with a project's extension, for the "it is a folder" case.
    test::MakeFolder(home / "sounds.ini");
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {home / "gone.ini", "there is no such file"},
        {home / "gone.wav", "there is no such file"},
        {home / "sounds.ini", "it is a folder"},
#ifndef _WIN32
        {"/dev/null", "it is not a file"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ui.Script({Expect::Message{"Brevik cannot open " + c.path + ": " + c.why + ".", "Brevik",
                                   Buttons::Ok, Icon::Warning}});
        Open({c.path});
        ui.ExpectScriptUsedUp();
        // No slot gains a sound from a path that could not be opened.
        for (const std::string& text : ui.slotTexts) EXPECT_EQ(text, "");
        EXPECT_TRUE(ui.statusTexts.empty());
        EXPECT_FALSE(test::Exists(settingsFile()));  // no folder remembered
    }
    // The files after a missing one still open.
    ui.Script(
        {Expect::Message{"Brevik cannot open " + home / "gone.wav" + ": there is no such file.",
                         "Brevik", Buttons::Ok, Icon::Warning}});
    // A path that cannot be opened does not stop the paths after it.
    Open({home / "gone.wav", Sound("kick.wav")});
    EXPECT_EQ(ui.slotTexts[At("BD1")], home / "kick.wav");
}

TEST_F(StartupFiles, SoundsBeyondTheLastEmptySlotAreLeftOutAndNamed) {
    const std::string kick = Sound("kick.wav");
    std::string lines;
    // The project fills every slot except Chna, leaving exactly one empty slot.
    for (const SoundSlot& s : SlotTable) {
        if (s.Key != "Chna") lines += std::string(s.Key) + "=" + kick + "\n";
    }
    const std::string project = Project("full.ini", lines);
    // One message lists all the sounds left out, one path per line, after the first sound took the
    // last empty slot.
    ui.Script({Expect::Message{"Every slot holds a sound already; these were left out:\n" +
                                   home / "b.wav" + "\n" + home / "c.wav",
                               "Brevik", Buttons::Ok, Icon::Information}});
    Open({project, Sound("a.wav"), Sound("b.wav"), Sound("c.wav")});
    EXPECT_EQ(ui.slotTexts[At("Chna")], home / "a.wav");
    EXPECT_EQ(ui.slotTexts[At("BD1")], kick);
}

}  // namespace
}  // namespace brevik

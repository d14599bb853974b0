/*
 * Builds the request for each of the program's file dialogs by joining two lookups on the dialog
 * id. TextOf gives the fixed part (save or open, title, filters, proposed name), and
 * InitialFolderOf picks the starting folder from the folders held in the state. A dialog with no
 * remembered folder of its own falls back to one of the program's working folders, but only while
 * that folder exists. The request only describes the dialog, so a caller may still replace its
 * filters and proposed name before running it.
 */
#include "commands/dialog_requests.h"

#include "core/io/file_system.h"

namespace brevik {

namespace {

// The fixed part of a file dialog: whether it saves, its title, filters and proposed name.
struct DialogText {
    // Every open dialog leaves this false and proposedName empty; the save dialogs propose a name,
    // except SaveForProgrammer, whose name the command fills in.
    bool save = false;
    const char* title = "";
    std::vector<FileFilter> filters;
    const char* proposedName = "";
};

DialogText TextOf(FileDialog id) {
    // The save filter and the open filters for BIN images differ only in the case of their
    // pattern: "*.BIN" for saving, "*.bin" for opening.
    const FileFilter savedBin{"EPROM BIN Files (*.BIN)", {"*.BIN"}};
    const FileFilter openedBin{"EPROM BIN Files (*.BIN)", {"*.bin"}};
    const FileFilter project{"Project Files (*.INI)", {"*.INI"}};
    const FileFilter pattern{"Pattern Files (*.txt)", {"*.txt"}};
    // Each enumerator returns from inside the switch. A value outside the enumeration reaches the
    // fallback below and gets an open dialog with no title, no filters and no proposed name.
    switch (id) {
        case FileDialog::OpenInstr:
            return {false,
                    "Select WAV File",
                    {{"WAV Files (*.wav)", {"*.wav"}},
                     {"Binary u-Law Files (*.bin)", {"*.bin"}},
                     {"Binary u-Law Files (*.obj)", {"*.obj"}}},
                    ""};
        case FileDialog::SaveProject:
            return {true, "Save WAV Titles to Project File", {project}, "NewR100Project.ini"};
        case FileDialog::OpenProject:
            return {false, "Load WAV Titles from Project File", {project}, ""};
        case FileDialog::SaveBINFile:
            return {true, "Choose name for 27C400 BIN file", {savedBin}, "MyR100EPROM.BIN"};
        case FileDialog::OpenBIN:
            return {false, "Choose 27C400 BIN File to convert to WAV", {openedBin}, ""};
        case FileDialog::OpenImageForEditing:
            // The image chooser of Convert to WAV: its filter (and its folder, below).
            return {false, "Choose EPROM Image to Open for Editing", {openedBin}, ""};
        case FileDialog::Open27C400BinFile:
            return {false,
                    "Choose 27C400 BIN File to add to 27C160 bank",
                    {{"27C400 EPROM BIN Files (*.BIN)", {"*.bin"}}},
                    ""};
        case FileDialog::Save27C160BinFile:
            return {true,
                    "Choose name for 27C160 \"Vastbank\" BIN file",
                    {savedBin},
                    "MyR100Vastbank.BIN"};
        // A catch-all filter follows the list of sound formats, so a file with any other extension
        // can still be picked.
        case FileDialog::OpenAnySound:
            return {false,
                    "Choose a Sound to Prepare for the Slot",
                    {{"Sound Files (*.wav *.wave *.aif *.aiff *.aifc *.flac *.ogg *.oga *.opus "
                      "*.caf *.au *.snd *.w64 *.rf64 *.voc *.mp3)",
                      {"*.wav", "*.wave", "*.aif", "*.aiff", "*.aifc", "*.flac", "*.ogg", "*.oga",
                       "*.opus", "*.caf", "*.au", "*.snd", "*.w64", "*.rf64", "*.voc", "*.mp3"}},
                     {"All Files (*)", {"*"}}},
                    ""};
        case FileDialog::OpenKitPattern:
            return {false, "Open Drum Pattern", {pattern, {"All Files (*)", {"*"}}}, ""};
        case FileDialog::SaveKitPattern:
            return {true, "Save Drum Pattern", {pattern}, "MyKitPattern.txt"};
        case FileDialog::SaveKitRender:
            return {true,
                    "Export the Kit Playing the Pattern as WAV",
                    {{"WAV Files (*.wav)", {"*.wav"}}},
                    "MyKit.wav"};
        case FileDialog::OpenImageForExport:
            return {false,
                    "Choose EPROM Image to Export for a Programmer",
                    {openedBin, {"All Files (*)", {"*"}}},
                    ""};
        case FileDialog::SaveForProgrammer:
            // The filter and the proposed name follow the format chosen: the command sets them.
            return {true, "Choose name for the programmer's file", {}, ""};
        case FileDialog::OpenKitMidi:
            return {false,
                    "Open a MIDI File as Drum Pattern",
                    {{"MIDI Files (*.mid *.midi)", {"*.mid", "*.midi"}}, {"All Files (*)", {"*"}}},
                    ""};
        case FileDialog::SaveKitMidi:
            return {true,
                    "Save Drum Pattern as MIDI File",
                    {{"MIDI Files (*.mid)", {"*.mid"}}},
                    "MyKitPattern.mid"};
    }
    return {};
}

// A working folder for a dialog to start in, while it is there: one that could not be created
// would be taken for a file name.
std::string WorkingFolder(const std::string& folder) {
    // Example: an InstrumentsDir that was never created gives "", so the request carries no
    // initial folder instead of a path that would be read as a file name.
    return KindOf(folder) == FileKind::Folder ? folder : "";
}

// The folder a file dialog opens in: the one it holds now.
std::string InitialFolderOf(const AppState& state, FileDialog id) {
    // Each dialog reads its own field of state.folders, with two exceptions. OpenImageForEditing
    // shares OpenBIN with the convert dialog, and the four pattern and MIDI dialogs share
    // KitPattern.
    const DialogFolders& f = state.folders;
    switch (id) {
        case FileDialog::OpenInstr:
            return f.OpenInstr;
        case FileDialog::SaveProject:
            return f.SaveProject;
        case FileDialog::OpenProject:
            return f.OpenProject;
        case FileDialog::SaveBINFile:
            return f.SaveBINFile;
        case FileDialog::OpenBIN:
        case FileDialog::OpenImageForEditing:
            return f.OpenBIN;
        case FileDialog::Open27C400BinFile:
            return f.Open27C400BinFile;
        case FileDialog::Save27C160BinFile:
            return f.Save27C160BinFile;
        case FileDialog::OpenAnySound:
            // An empty remembered folder means the user has not picked one yet. The fallback goes
            // through WorkingFolder, so a missing folder gives no initial folder.
            return f.OpenAnySound.empty() ? WorkingFolder(state.paths.InstrumentsDir)
                                          : f.OpenAnySound;
        // Patterns go with projects, renderings with images, until the user picks elsewhere.
        case FileDialog::OpenKitPattern:
        case FileDialog::SaveKitPattern:
        case FileDialog::OpenKitMidi:
        case FileDialog::SaveKitMidi:
            return f.KitPattern.empty() ? WorkingFolder(state.paths.ProjectsDir) : f.KitPattern;
        case FileDialog::SaveKitRender:
            return f.KitRender.empty() ? WorkingFolder(state.paths.OutputDir) : f.KitRender;
        // Images are built into the output folder; their exports go beside the image first.
        case FileDialog::OpenImageForExport:
            return f.ExportFrom.empty() ? WorkingFolder(state.paths.OutputDir) : f.ExportFrom;
        case FileDialog::SaveForProgrammer:
            // This case has no WorkingFolder fallback. The save starts where the last export went,
            // or else beside the image exported from; with neither set, the folder is empty.
            return f.ExportTo.empty() ? f.ExportFrom : f.ExportTo;
    }
    return "";
}

}  // namespace

FileDialogRequest DialogRequest(const AppState& state, FileDialog id) {
    // text is a local copy, so its filters can be moved into the request instead of copied.
    DialogText text = TextOf(id);
    return {id,
            text.save,
            text.title,
            std::move(text.filters),
            InitialFolderOf(state, id),
            text.proposedName};
}

}  // namespace brevik

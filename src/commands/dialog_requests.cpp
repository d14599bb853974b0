#include "commands/dialog_requests.h"

namespace brevik {

FileDialogRequest DialogRequest(const AppState& state, FileDialog id) {
    const DialogFolders& f = state.folders;
    switch (id) {
        case FileDialog::OpenInstr:
            return {id,
                    false,
                    "Select WAV File",
                    "WAV Files (*.wav)|*.wav|Binary u-Law Files (*.bin)|*.bin|"
                    "Binary u-Law Files (*.obj)|*.obj",
                    f.OpenInstr,
                    ""};
        case FileDialog::SaveProject:
            return {id,
                    true,
                    "Save WAV Titles to Project File",
                    "Project Files (*.INI)|*.INI",
                    f.SaveProject,
                    "NewR100Project.ini"};
        case FileDialog::OpenProject:
            return {id,
                    false,
                    "Load WAV Titles from Project File",
                    "Project Files (*.INI)|*.INI",
                    f.OpenProject,
                    ""};
        case FileDialog::SaveBINFile:
            return {id,
                    true,
                    "Choose name for 27C400 BIN file",
                    "EPROM BIN Files (*.BIN)|*.BIN",
                    f.SaveBINFile,
                    "MyR100EPROM.BIN"};
        case FileDialog::OpenBIN:
            return {id,
                    false,
                    "Choose 27C400 BIN File to convert to WAV",
                    "EPROM BIN Files (*.BIN)|*.bin",
                    f.OpenBIN,
                    ""};
        case FileDialog::OpenImageForEditing:
            // The image chooser of Convert to WAV: its filter and its folder.
            return {id,
                    false,
                    "Choose EPROM Image to Open for Editing",
                    "EPROM BIN Files (*.BIN)|*.bin",
                    f.OpenBIN,
                    ""};
        case FileDialog::Open27C400BinFile:
            return {id,
                    false,
                    "Choose 27C400 BIN File to add to 27C160 bank",
                    "27C400 EPROM BIN Files (*.BIN)|*.bin",
                    f.Open27C400BinFile,
                    ""};
        case FileDialog::Save27C160BinFile:
            return {id,
                    true,
                    "Choose name for 27C160 \"Vastbank\" BIN file",
                    "EPROM BIN Files (*.BIN)|*.BIN",
                    f.Save27C160BinFile,
                    "MyR100Vastbank.BIN"};
        case FileDialog::OpenAnySound:
            return {id,
                    false,
                    "Choose a Sound to Prepare for the Slot",
                    "Sound Files (*.wav *.wave *.aif *.aiff *.aifc *.flac *.ogg *.oga *.opus "
                    "*.caf *.au *.snd *.w64 *.rf64 *.voc *.mp3)|*.wav;*.wave;*.aif;*.aiff;*.aifc;"
                    "*.flac;*.ogg;*.oga;*.opus;*.caf;*.au;*.snd;*.w64;*.rf64;*.voc;*.mp3|"
                    "All Files (*)|*",
                    f.OpenAnySound.empty() ? state.paths.InstrumentsDir : f.OpenAnySound,
                    ""};
        // Patterns go with projects, renderings with images, until the user picks elsewhere.
        case FileDialog::OpenKitPattern:
            return {id,
                    false,
                    "Open Drum Pattern",
                    "Pattern Files (*.txt)|*.txt|All Files (*)|*",
                    f.KitPattern.empty() ? state.paths.ProjectsDir : f.KitPattern,
                    ""};
        case FileDialog::SaveKitPattern:
            return {id,
                    true,
                    "Save Drum Pattern",
                    "Pattern Files (*.txt)|*.txt",
                    f.KitPattern.empty() ? state.paths.ProjectsDir : f.KitPattern,
                    "MyKitPattern.txt"};
        case FileDialog::SaveKitRender:
            return {id,
                    true,
                    "Export the Kit Playing the Pattern as WAV",
                    "WAV Files (*.wav)|*.wav",
                    f.KitRender.empty() ? state.paths.OutputDir : f.KitRender,
                    "MyKit.wav"};
    }
    return {};
}

}  // namespace brevik

/*
 * Runs the image commands of the main window: building a 27C400 image from the slots, converting
 * an image to a WAV for checking, and joining four 27C400 images into a 27C160 bank through the
 * Vastbank dialog. Before each write, an output that is one of its own inputs is refused, and
 * replacing an existing file needs the user's OK. The work itself runs under a busy cursor. A
 * successful build or conversion makes the image's folder the output folder and writes the
 * settings.
 */
#include "commands/image_commands.h"

#include "commands/dialog_requests.h"
#include "commands/encoding_commands.h"
#include "commands/own_input_guard.h"
#include "commands/startup_commands.h"
#include "core/audio/sound_check.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_info.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

constexpr char kCancelled[] = "Operation cancelled by user.";
constexpr char kCouldNotCreate[] = "Operation failed. Could not open or create file.";

bool ConfirmOverwrite(Ui& ui, const std::string& path) {
    // True when there is nothing to replace, so the question is asked only for an existing file.
    return !FileToReplaceAt(path) ||
           ui.dialogs.ShowMessage("BIN file with this name already exists. Overwrite?",
                                  "Confirm Overwrite", Buttons::OkCancel,
                                  Icon::Warning) == Answer::Ok;
}

void Notice(Ui& ui, const std::string& text, const std::string& caption) {
    ui.dialogs.ShowMessage(text, caption, Buttons::Ok, Icon::None);
}

// An image was written or converted: its folder becomes OutputDir and the starting folder of
// the convert dialog.
void RememberOutputDir(AppState& state, const std::string& imagePath) {
    state.paths.OutputDir = FolderPart(imagePath);
    state.folders.OpenBIN = state.paths.OutputDir;
    state.ui.view.SetStatusText("Output Dir: " + state.paths.OutputDir);
    // This writes the settings at once, unlike CreateVastbankBinFile, which only changes OutputDir
    // in memory.
    WriteSettings(state);
}

}  // namespace

void CreateBinFile(AppState& state) {
    Ui& ui = state.ui;
    constexpr char caption[] = "Brevik Create Bin File";
    std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::SaveBINFile));
    if (!chosen) {
        Notice(ui, kCancelled, caption);
        return;
    }
    SlotTexts texts;
    InputPaths sounds;
    // Every slot's text goes to the builder, empty ones included. Only filled slots are resolved
    // against the program folder and checked as inputs the output must not overwrite.
    for (int i = 0; i < SlotCount; ++i) {
        std::string& text = texts[static_cast<std::size_t>(i)];
        text = ui.view.SlotText(i);
        if (!text.empty()) sounds.push_back(ResolveSlotPath(text, state.programFolder));
    }
    if (RefuseOwnInput(ui, *chosen, sounds, caption) || !ConfirmOverwrite(ui, *chosen)) return;

    Status built;
    {
        BusyCursor busy(ui);
        built = BuildEpromImage(
            *chosen, texts, state.programFolder,
            [&](int, const std::string&) { Notice(ui, kSlotOpenFailedText, "Brevik Error"); }, {},
            BuildOptions(state));
    }
    if (!built) {
        Notice(ui, kCouldNotCreate, caption);
        return;
    }
    RememberOutputDir(state, *chosen);
    Notice(ui, "Create BIN File - Completed!", "Brevik");
}

void CreateWavFile(AppState& state) {
    Ui& ui = state.ui;
    constexpr char caption[] = "Brevik Bin to WAV";
    std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenBIN));
    if (!chosen) {
        Notice(ui, kCancelled, caption);
        return;
    }
    // The WAV file takes the image's name with ".wav": an image already named so would be
    // destroyed by its own output.
    if (ImageNameEndsInWav(*chosen)) {
        Notice(ui, "Operation failed. The BIN file name must not end in .wav.", caption);
        return;
    }
    if (RefuseOwnInput(ui, WavPathForImage(*chosen), {*chosen}, caption)) return;
    if (ui.dialogs.ShowMessage(
            "Operation will create a file using the same name except with a WAV file "
            "extension.\nThis file can be used for checking levels and other "
            "testing. Proceed?",
            caption, Buttons::OkCancel, Icon::None) != Answer::Ok) {
        Notice(ui, kCancelled, caption);
        return;
    }
    Status converted;
    {
        BusyCursor busy(ui);
        converted = ConvertImageToWav(*chosen);
    }
    if (!converted) {
        Notice(ui, kCouldNotCreate, caption);
        return;
    }
    RememberOutputDir(state, *chosen);
    Notice(ui, "Create WAV File - Completed!", "Brevik");
}

void CreateVastbankBinFile(AppState& state) {
    // Both Vastbank file dialogs start in the current output folder each time the dialog opens.
    state.folders.Open27C400BinFile = state.paths.OutputDir;
    state.folders.Save27C160BinFile = state.paths.OutputDir;
    state.ui.dialogs.ShowVastbankDialog();
    // CreateVastbank clears imageCreated at its start and sets it only after its build succeeds.
    if (!state.imageCreated) return;
    // In memory only: the next command that writes the settings takes it along.
    state.paths.OutputDir = FolderPart(state.last27C160File);
    state.ui.view.SetStatusText("Output Dir: " + state.paths.OutputDir);
}

void BrowseBank(AppState& state, int bank) {
    Ui& ui = state.ui;
    std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::Open27C400BinFile));
    if (!chosen) return;
    // Only a file of exactly ImageBytes is accepted for a bank; any other size gets the length
    // error.
    if (FileSizeOf(*chosen) == ImageBytes) {
        // A sound that happens to be an image's size would be joined as noise.
        if (JudgeImageFileAt(*chosen) == ImageFileKind::Wav &&
            ui.dialogs.ShowMessage(
                FileNamePart(*chosen) + " is a WAV file, not an EPROM image. Use it anyway?",
                "BIN File Load", Buttons::OkCancel, Icon::Warning) != Answer::Ok) {
            return;
        }
        ui.view.SetBankText(bank, *chosen);
    } else {
        Notice(ui, std::string("ERROR: ") + kBankLengthSentence, "BIN File Load");
    }
}

void RemoveBank(AppState& state, int bank) {
    state.ui.view.SetBankText(bank, "");
}

void CreateVastbank(AppState& state) {
    Ui& ui = state.ui;
    state.imageCreated = false;
    BankPaths banks;
    for (int bank = 1; bank <= kVastbankBanks; ++bank) {
        std::string& path = banks[static_cast<std::size_t>(bank - 1)];
        path = ui.view.BankText(bank);
        // An empty bank stops the command before the save dialog, so every bank must be filled
        // first.
        if (path.empty()) {
            Notice(ui, std::string("ERROR: ") + kAllFourBanksText, "Brevik");
            return;
        }
    }
    std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::Save27C160BinFile));
    if (!chosen) return;
    // The chosen name is recorded before the checks below, so it is kept even when they stop the
    // build.
    state.last27C160File = *chosen;
    const InputPaths inputs(banks.begin(), banks.end());
    if (RefuseOwnInput(ui, *chosen, inputs, "Brevik") || !ConfirmOverwrite(ui, *chosen)) return;
    Status built;
    {
        BusyCursor busy(ui);
        built = BuildVastbankImage(*chosen, banks, [&](int bank, const std::string& path) {
            ui.view.SetStatusText(VastbankProgressText(bank, path));
            // PaintNow makes each progress text appear while the build is still running.
            ui.view.PaintNow();
        });
    }
    if (!built) {
        Notice(ui, "Error: Create Vastbank BIN File - Failed!", "Brevik");
        return;
    }
    Notice(ui, "Create Vastbank BIN File - Completed!", "Brevik");
    state.imageCreated = true;
    // The dialog closes only on success; after a failure it stays open with its banks for another
    // try.
    ui.dialogs.CloseVastbankDialog();
}

}  // namespace brevik

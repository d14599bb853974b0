/*
 * Turns an EPROM image into slot sounds and a project. The image is read once, and a 27C160 image
 * first asks which bank to open. The user then confirms the folder, and the planned files are
 * checked against the image and against files already there. After that the extraction runs and
 * its project is opened. The same bytes feed both the target list and the extraction. Codes that
 * had to be approximated are reported afterwards in one message.
 */
#include "commands/edit_image_commands.h"

#include "commands/dialog_requests.h"
#include "commands/folder_targets.h"
#include "commands/project_commands.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/project/image_extraction.h"

namespace brevik {

namespace {

constexpr char kCaption[] = "Brevik Open EPROM Image";

// One message for everything that is not exactly as the image holds it.
std::string ApproximationText(const std::string& imagePath,
                              const std::vector<ExtractedBank>& banks) {
    std::string lines;
    for (const ExtractedBank& bank : banks) {
        // A bank number of 0 gives no bank prefix, and a note with a negative slot gives no slot
        // caption. At most, a line reads like "Bank 2, <slot caption>: <note>".
        const std::string where = bank.bank ? "Bank " + std::to_string(bank.bank) + ", " : "";
        for (const ImageNote& note : ImageNotes(bank.approximated, bank.foreignHeaderWords)) {
            const std::string slot =
                note.slot < 0
                    ? ""
                    : std::string(SlotTable[static_cast<std::size_t>(note.slot)].Caption) + ": ";
            lines += "\n" + where + slot + ImageNoteText(note, ImageNoteForm::ListItem);
        }
    }
    if (lines.empty()) return "";
    return FileNamePart(imagePath) +
           " was not made by Brevik: some of its codes are ones Brevik never writes. They "
           "were replaced by the nearest codes Brevik writes, so a new build differs there:" +
           lines;
}

void Failed(Ui& ui, const std::string& why) {
    ui.dialogs.ShowMessage("Operation failed. " + why, kCaption, Buttons::Ok, Icon::None);
}

// The bank to open of a 27C160 image (0 for all four); none when the user cancels.
std::optional<int> AskBank(Ui& ui, const std::string& image) {
    std::optional<int> pick = ui.dialogs.AskChoice(
        kCaption, FileNamePart(image) + " is a 27C160 image of four banks. Open which?",
        {"Bank 1", "Bank 2", "Bank 3", "Bank 4", "All four banks (bank 1 fills the slots)"});
    if (!pick || *pick < 0 || *pick > 4) return std::nullopt;
    // The choices map to bank numbers: index 0 to 3 gives banks 1 to 4, and index 4 (all four)
    // gives 0.
    return *pick == 4 ? 0 : *pick + 1;
}

}  // namespace

void OpenImageForEditing(AppState& state) {
    std::optional<std::string> chosen =
        state.ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenImageForEditing));
    if (chosen) OpenImageFileForEditing(state, *chosen);
}

void OpenImageFileForEditing(AppState& state, const std::string& image) {
    Ui& ui = state.ui;
    // Read once: the questions below are about these bytes, and they are what is written.
    Result<std::vector<std::uint8_t>> bytes = ReadEpromImage(image);
    if (!bytes) return Failed(ui, bytes.error());

    ExtractOptions options;
    if (bytes->size() == k27C160Bytes) {
        std::optional<int> bank = AskBank(ui, image);
        if (!bank) return;
        options.bank = *bank;
    }

    std::optional<std::string> folder =
        ui.dialogs.AskText(kCaption, "Folder for the slot sounds and the project file:",
                           JoinPath(state.paths.ProjectsDir, ImageStem(image)));
    // An empty answer is treated the same as a cancel.
    if (!folder || folder->empty()) return;

    Result<std::vector<std::string>> targets = ExtractionTargets(image, *bytes, *folder, options);
    if (!targets) return Failed(ui, targets.error());
    // A confirmed overwrite sets options.force, which the extraction below then receives.
    if (!MayWriteIntoFolder(ui, {image}, *folder, *targets, "of this image", kCaption,
                            options.force)) {
        return;
    }

    // Result is given a placeholder failure so it can be declared before the block. The block ends
    // the busy cursor before any message or the project load.
    Result<std::vector<ExtractedBank>> banks = Failure("");
    {
        BusyCursor busy(ui);
        banks = ExtractImageFile(image, *bytes, *folder, options);
    }
    if (!banks) return Failed(ui, banks.error());
    // With all four banks, the project opened is that of the first extracted bank.
    const std::string& project = banks->front().projectPath;
    OpenProjectFile(state, project);
    ui.view.SetStatusText("Opened " + FileNamePart(image) + " for editing: " + project);
    if (const std::string note = ApproximationText(image, *banks); !note.empty()) {
        ui.dialogs.ShowMessage(note, kCaption, Buttons::Ok, Icon::Information);
    }
}

}  // namespace brevik

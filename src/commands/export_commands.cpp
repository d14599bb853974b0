/*
 * Exports an EPROM image for a programmer in three steps: pick the image, pick a format from a
 * list headed by the image's size and checksums, then pick the output file. The image bytes are
 * read once, and the same bytes are both summarised and written. The last format chosen is kept in
 * state.exportFormat and preselected next time. The folders of the image and of the output are
 * kept in state.folders for the next dialogs.
 */
#include "commands/export_commands.h"

#include "commands/dialog_requests.h"
#include "core/eprom/image_export.h"
#include "core/eprom/image_info.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"
#include "core/project/image_extraction.h"

namespace brevik {

namespace {

constexpr char kCaption[] = "Brevik Export for Programmer";
// The order here is the order of the choice list, and the index the user picks indexes this array.
constexpr ExportFormat kFormats[] = {ExportFormat::BinSwapped, ExportFormat::IntelHex,
                                     ExportFormat::SRecord};

void Failed(Ui& ui, const std::string& why) {
    ui.dialogs.ShowMessage("Operation failed. " + why, kCaption, Buttons::Ok, Icon::None);
}

std::string Text(std::string_view text) {
    return std::string(text);
}

// What the image is and its checksums, as brevik-cli info says them: the owner compares them
// with what the programmer shows once the file is loaded (a 27C160 bank by bank, too).
std::string ImageSummary(const std::string& imagePath, std::span<const std::uint8_t> image) {
    const bool vastbank = image.size() == k27C160Bytes;
    std::string text = TextForMessage(FileNamePart(imagePath)) + ": " +
                       (vastbank ? "27C160 image, " : "27C400 image, ") +
                       std::to_string(image.size()) + " bytes\n" + ChecksumText(image);
    if (vastbank) {
        // For a 27C160 image, each bank's checksum covers ImageBytes bytes starting at bank times
        // ImageBytes, so the third bank starts at 2 * ImageBytes.
        for (std::size_t bank = 0; bank < 4; ++bank) {
            text += "\nbank " + std::to_string(bank + 1) + ": " +
                    ChecksumText(image.subspan(bank * ImageBytes, ImageBytes));
        }
    }
    return text;
}

// The save dialog for one format: its files' extension in the filter and in the proposed
// name. A byte-swapped copy is named apart from the image, which keeps its own name.
FileDialogRequest OutputRequest(const AppState& state, const std::string& imagePath,
                                ExportFormat format) {
    FileDialogRequest request = DialogRequest(state, FileDialog::SaveForProgrammer);
    const std::string extension = Text(ExportFormatExtension(format));
    const std::string pattern = "*" + extension;
    request.filters = {{Text(ExportFormatTitle(format)) + " (" + pattern + ")", {pattern}}};
    // The name is the image's stem, with "-swapped" added only for the byte-swapped format,
    // followed by the format's own extension.
    request.proposedName =
        ImageStem(imagePath) + (format == ExportFormat::BinSwapped ? "-swapped" : "") + extension;
    return request;
}

}  // namespace

void ExportForProgrammer(AppState& state) {
    Ui& ui = state.ui;
    std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenImageForExport));
    if (!chosen) return;
    const std::string image = *chosen;

    // Read once: the checksums shown are those of the bytes written.
    Result<std::vector<std::uint8_t>> bytes = ReadEpromImage(image);
    if (!bytes) return Failed(ui, bytes.error());
    // The image's folder is remembered as soon as the image reads, even if the user cancels a
    // later step.
    state.folders.ExportFrom = FolderPart(image);

    std::vector<std::string> items;
    int offered = 0;
    for (ExportFormat format : kFormats) {
        // If the remembered format is not in the list, the first entry stays preselected.
        if (format == state.exportFormat) offered = static_cast<int>(items.size());
        items.push_back(Text(ExportFormatTitle(format)) + " (" +
                        Text(ExportFormatExtension(format)) + ")");
    }
    const std::optional<int> pick = ui.dialogs.AskChoice(
        kCaption,
        ImageSummary(image, *bytes) +
            "\n\nCompare these with what your programmer shows once the file is loaded.\n"
            "Write the image for the programmer as:",
        items, offered);
    if (!pick || *pick < 0 || *pick >= static_cast<int>(std::size(kFormats))) return;
    const ExportFormat format = kFormats[*pick];
    state.exportFormat = format;

    std::optional<std::string> output =
        ui.dialogs.RunFileDialog(OutputRequest(state, image, format));
    if (!output) return;
    // The question comes only when something already sits at the chosen path; Cancel leaves
    // everything unwritten.
    if (FileToReplaceAt(*output) &&
        ui.dialogs.ShowMessage("File already exists. Overwrite?", "Confirm Overwrite",
                               Buttons::OkCancel, Icon::Warning) != Answer::Ok) {
        return;
    }
    Status written;
    {
        BusyCursor busy(ui);
        written = ExportImage(*bytes, image, format, *output);
    }
    if (!written) return Failed(ui, written.error());
    // The output folder is remembered only after a successful write.
    state.folders.ExportTo = FolderPart(*output);
    ui.view.SetStatusText("Wrote " + TextForMessage(*output) + " (" +
                          Text(ExportFormatTitle(format)) + " of " + FileNamePart(image) + ", " +
                          ChecksumText(*bytes) + ")");
}

}  // namespace brevik

/*
 * Turns an EPROM image, or the image a project's slot files would build, into a drum kit in the
 * chosen format, written into a folder. Each entry point checks its input and plans one PlannedKit
 * per kit: up to four for a 27C160 image, and one for a 27C400 image or a project. Each plan holds
 * the kit's folder, its name and the sounds KitSoundsOfImage finds. WriteKits then makes every
 * kit's files in memory and writes them all in one call, listing the image, or the project and its
 * slot files, as inputs the folder must not receive.
 */
#include "core/project/kit_export_files.h"

#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/eprom/kit_render.h"
#include "core/io/file_system.h"
#include "core/io/folder_write.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// A kit to write: where, what it is called, its sounds.
struct PlannedKit {
    // 0 for a 27C400 image or a project, and 1..4 for a bank of a 27C160 image.
    int bank = 0;
    // Absolute: the chosen folder itself, or FOLDER/bankN for a bank.
    std::string folder;
    std::string name;
    KitSounds sounds;
};

// The name of a folder as a kit takes it: its own name, "kit" for a root.
std::string FolderName(const std::string& absoluteFolder) {
    std::string folder = absoluteFolder;
    while (folder.size() > 1 && IsFolderSeparator(folder.back())) folder.pop_back();
    // Trailing separators are stripped first so the last part of a path such as "/x/drums/" is
    // "drums" and not empty; the size check keeps a lone separator from being stripped away.
    const std::string name = FileNamePart(folder);
    return name.empty() ? "kit" : name;
}

// Every kit's files in memory (at most four images' worth), then all of them into the folder
// in one step.
Result<std::vector<ExportedKit>> WriteKits(const std::string& root, std::vector<PlannedKit>& plan,
                                           const KitExportOptions& options, InputPaths inputs) {
    std::vector<FolderFile> files;
    std::vector<ExportedKit> kits;
    for (PlannedKit& p : plan) {
        KitFiles made = MakeKitFiles(options.format, p.name, p.sounds);
        ExportedKit kit;
        kit.bank = p.bank;
        kit.name = p.name;
        kit.folder = p.folder;
        kit.textPath = JoinPath(p.folder, made.textFileName);
        kit.emptySlots = made.emptySlots;
        // The WAV bytes are moved into the write list, and clear() then leaves the returned slot's
        // wav empty, since a moved-from string is only valid, not empty.
        for (KitSlotFile& sound : made.sounds) {
            files.push_back({JoinPath(p.folder, sound.fileName), std::move(sound.wav)});
            sound.wav.clear();
            kit.slots.push_back(std::move(sound));
        }
        // The kit's text file follows its sounds, so the list runs sounds then text, bank by bank.
        files.push_back({kit.textPath, std::move(made.text)});
        kits.push_back(std::move(kit));
    }
    FolderWriteOptions write;
    write.replace = options.force;
    write.inputs = std::move(inputs);
    // One call for every bank's files, so the all-or-none write covers the whole image rather than
    // each bank apart.
    if (Status written = WriteFilesIntoFolder(root, files, write); !written) return written;
    return kits;
}

}  // namespace

Result<std::vector<ExportedKit>> ExportImageKit(const std::string& imagePath,
                                                const std::string& folder,
                                                const KitExportOptions& options) {
    Result<std::vector<std::uint8_t>> image = ReadEpromImage(imagePath);
    if (!image) return image.status();
    return ExportImageKit(imagePath, *image, folder, options);
}

Result<std::vector<ExportedKit>> ExportImageKit(const std::string& imagePath,
                                                std::span<const std::uint8_t> image,
                                                const std::string& folder,
                                                const KitExportOptions& options) {
    if (image.size() != ImageBytes && image.size() != k27C160Bytes) {
        return Failure(TextForMessage(imagePath) + " is neither a 27C400 nor a 27C160 image");
    }
    const bool vastbank = image.size() == k27C160Bytes;
    // This is checked before the range, so bank 5 on a 27C400 image gets this message and not the
    // one about banks 1 to 4.
    if (options.bank != 0 && !vastbank) {
        return Failure(TextForMessage(imagePath) +
                       " is a 27C400 image: it has no banks to choose from");
    }
    if (options.bank < 0 || options.bank > 4) return Failure("a 27C160 image has banks 1 to 4");
    const std::string root = AbsoluteFolder(folder);
    std::vector<PlannedKit> plan;
    // A 27C160 image runs banks 1..4 and a 27C400 image runs only bank 0; with options.bank 3,
    // banks 1, 2 and 4 are skipped below.
    for (int bank = vastbank ? 1 : 0; bank <= (vastbank ? 4 : 0); ++bank) {
        if (options.bank != 0 && bank != options.bank) continue;
        const Result<std::span<const std::uint8_t>> banked = ImageBank(image, bank, imagePath);
        if (!banked) return banked.status();
        PlannedKit p;
        p.bank = bank;
        // For example, bank 2 with folder /x/drums goes to /x/drums/bank2 as the kit "drums bank
        // 2".
        p.folder = bank == 0 ? root : JoinPath(root, "bank" + std::to_string(bank));
        p.name = bank == 0 ? FolderName(root) : FolderName(root) + " bank " + std::to_string(bank);
        p.sounds = KitSoundsOfImage(*banked);
        plan.push_back(std::move(p));
    }
    // The image is the only input, so no file being written may stand at its path.
    return WriteKits(root, plan, options, {imagePath});
}

Result<ExportedKit> ExportProjectKit(const std::string& projectPath, const SlotTexts& slotTexts,
                                     const std::string& programFolder, const std::string& folder,
                                     const KitExportOptions& options,
                                     const SlotFailed& onSlotFailed,
                                     const ImageBuildOptions& buildOptions) {
    if (options.bank != 0) {
        return Failure(TextForMessage(projectPath) +
                       " is a project: it builds one 27C400 image, with no banks to choose from");
    }
    // The project file and every slot's sound file are inputs, so the export never writes over any
    // of them.
    InputPaths inputs = {projectPath};
    for (std::string& path : SlotFilePaths(slotTexts, programFolder)) {
        inputs.push_back(std::move(path));
    }
    const std::string root = AbsoluteFolder(folder);
    std::vector<PlannedKit> plan(1);
    plan[0].folder = root;
    plan[0].name = FolderName(root);
    // Slots that fail to open are reported through onSlotFailed while the image is built, and come
    // out as empty slots in the kit.
    plan[0].sounds =
        KitSoundsOfImage(BuildImageFromFiles(slotTexts, programFolder, onSlotFailed, buildOptions));
    Result<std::vector<ExportedKit>> kits = WriteKits(root, plan, options, std::move(inputs));
    if (!kits) return kits.status();
    // The plan had one kit, so front() is the only one written.
    return std::move(kits->front());
}

}  // namespace brevik

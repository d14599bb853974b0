/*
 * Turns a 27C400 or 27C160 EPROM image into WAV sound files and a project INI per bank.
 * PlanExtraction checks the image size and the requested bank, then decodes each chosen bank and
 * works out every target path before anything is written; ExtractionTargets only lists those
 * paths, while ExtractImageFile renders each WAV and project text into memory and hands the whole
 * set to WriteFilesIntoFolder at once. Each overload taking a path reads the image first and then
 * calls its span-taking twin.
 */
#include "core/project/image_extraction.h"

#include "core/audio/wav_header.h"
#include "core/eprom/image_info.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/folder_write.h"
#include "core/io/ini_file.h"
#include "core/io/path_text.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

// Pairs what is reported to the caller for one bank with the decoded image that supplies its
// samples.
struct PlannedBank {
    ExtractedBank report;
    ExtractedImage image;
};

}  // namespace

std::string ImageStem(const std::string& imagePath) {
    const std::string name = FileNamePart(imagePath);
    // The stem drops only the last extension: "kit.v2.bin" gives "kit.v2"; a name such as ".bin"
    // leaves an empty stem, replaced by "image".
    const std::string stem = name.substr(0, name.size() - FileNameExtension(name).size());
    return stem.empty() ? "image" : stem;
}

namespace {

// Everything an extraction will write, worked out before anything is written.
Result<std::vector<PlannedBank>> PlanExtraction(const std::string& imagePath,
                                                std::span<const std::uint8_t> bytes,
                                                const std::string& folder,
                                                const ExtractOptions& options) {
    // Only the two exact image sizes are accepted; the size alone decides whether banks exist.
    if (bytes.size() != ImageBytes && bytes.size() != k27C160Bytes) {
        return Failure(TextForMessage(imagePath) + " is neither a 27C400 nor a 27C160 image");
    }
    const bool vastbank = bytes.size() == k27C160Bytes;
    // Bank 0 means no choice: all banks of a 27C160, or the single image of a 27C400.
    if (options.bank != 0 && !vastbank) {
        return Failure(TextForMessage(imagePath) +
                       " is a 27C400 image: it has no banks to choose from");
    }
    // Checked after the 27C400 case, so an out-of-range number reaching here is always about a
    // 27C160.
    if (options.bank < 0 || options.bank > 4) {
        return Failure("a 27C160 image has banks 1 to 4");
    }

    const std::string root = AbsoluteFolder(folder);
    const std::string stem = ImageStem(imagePath);

    std::vector<PlannedBank> plan;
    // A 27C400 runs once with bank 0; a 27C160 runs banks 1 to 4, skipping all but options.bank
    // when one is chosen.
    for (int bank = vastbank ? 1 : 0; bank <= (vastbank ? 4 : 0); ++bank) {
        if (options.bank != 0 && bank != options.bank) continue;
        PlannedBank p;
        p.report.bank = bank;
        // Bank 0 writes straight into the folder; a 27C160's bank 2 goes to root/bank2, its
        // project to root/bank2/STEM.ini.
        p.report.folder = bank == 0 ? root : JoinPath(root, "bank" + std::to_string(bank));
        p.report.projectPath = JoinPath(p.report.folder, stem + ".ini");
        const Result<std::span<const std::uint8_t>> banked = ImageBank(bytes, bank, imagePath);
        if (!banked) return banked.status();
        p.image = ExtractImage(*banked);
        p.report.foreignHeaderWords = p.image.foreignHeaderWords;
        p.report.encoding = p.image.encoding;
        for (int i = 0; i < SlotCount; ++i) {
            const auto s = static_cast<std::size_t>(i);
            p.report.approximated[s] = p.image.slots[s].approximated;
            // An empty slot gets no path, which later means no WAV file and no entry in the
            // project's slot texts.
            if (!p.image.slots[s].samples.empty()) {
                p.report.soundPaths[s] =
                    JoinPath(p.report.folder, std::string(SlotTable[s].Key) + ".wav");
            }
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

// The files of a plan: each bank's sounds, then its project file.
std::vector<std::string> TargetsOf(const std::vector<PlannedBank>& plan) {
    std::vector<std::string> targets;
    for (const PlannedBank& p : plan) {
        for (const std::string& path : p.report.soundPaths) {
            if (!path.empty()) targets.push_back(path);
        }
        targets.push_back(p.report.projectPath);
    }
    return targets;
}

}  // namespace

Result<std::vector<std::string>> ExtractionTargets(const std::string& imagePath,
                                                   std::span<const std::uint8_t> image,
                                                   const std::string& folder,
                                                   const ExtractOptions& options) {
    Result<std::vector<PlannedBank>> plan = PlanExtraction(imagePath, image, folder, options);
    if (!plan) return plan.status();
    return TargetsOf(*plan);
}

Result<std::vector<std::string>> ExtractionTargets(const std::string& imagePath,
                                                   const std::string& folder,
                                                   const ExtractOptions& options) {
    Result<std::vector<std::uint8_t>> image = ReadEpromImage(imagePath);
    if (!image) return image.status();
    return ExtractionTargets(imagePath, *image, folder, options);
}

namespace {

std::string WavFileBytes(std::span<const std::int16_t> samples) {
    // Each slot's WAV is mono at kSlotSampleRate, copied byte for byte into a string.
    const std::vector<std::uint8_t> bytes = MonoWavBytes(kSlotSampleRate, samples);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Result<std::vector<ExtractedBank>> ExtractImageFile(const std::string& imagePath,
                                                    const std::string& folder,
                                                    const ExtractOptions& options) {
    Result<std::vector<std::uint8_t>> image = ReadEpromImage(imagePath);
    if (!image) return image.status();
    return ExtractImageFile(imagePath, *image, folder, options);
}

Result<std::vector<ExtractedBank>> ExtractImageFile(const std::string& imagePath,
                                                    std::span<const std::uint8_t> image,
                                                    const std::string& folder,
                                                    const ExtractOptions& options) {
    Result<std::vector<PlannedBank>> planned = PlanExtraction(imagePath, image, folder, options);
    if (!planned) return planned.status();
    std::vector<PlannedBank>& plan = *planned;

    // Every file is made in memory first (at most four images' worth), so the folder gets all
    // of them or none.
    std::vector<FolderFile> files;
    std::vector<ExtractedBank> banks;
    for (PlannedBank& p : plan) {
        SlotTexts texts;
        for (std::size_t s = 0; s < SlotCount; ++s) {
            const std::string& path = p.report.soundPaths[s];
            if (path.empty()) continue;
            files.push_back({path, WavFileBytes(p.image.slots[s].samples)});
            texts[s] = path;
        }
        // A project file that is replaced keeps its other sections (its own file only: a link
        // there is replaced, never read through).
        std::string existing;
        // Stops the whole extraction, with nothing written yet, when TargetIsNoInput rejects the
        // project path against the image path.
        if (Status own = TargetIsNoInput(p.report.projectPath, {imagePath}); !own) return own;
        // Only with force, and only for a regular file entry rather than a link, is the old
        // project read so ProjectFileText can keep its other sections; otherwise existing stays
        // empty.
        if (options.force && EntryAt(p.report.projectPath) == EntryKind::File &&
            KindOf(p.report.projectPath) == FileKind::Regular) {
            if (const IniRead read = ReadIniText(p.report.projectPath, existing); !read.status) {
                return Failure("Could not write " + TextForMessage(p.report.projectPath) +
                               ": it cannot be read, so its other sections would be lost: " +
                               read.status.error());
            }
        }
        // A failure here also aborts before any file is written, since all writes wait for
        // WriteFilesIntoFolder.
        Result<std::string> project = ProjectFileText(texts, existing);
        if (!project) {
            return Failure("Could not write " + TextForMessage(p.report.projectPath) + ": " +
                           project.error());
        }
        // The encoding that builds the image back, said even when it is the default: a
        // project that asks for another one would otherwise be kept over it.
        files.push_back(
            {p.report.projectPath, ProjectTextWithEncoding(*project, p.report.encoding)});
        banks.push_back(p.report);
    }
    // Existing targets are replaced only under force, and the image is named among the inputs, as
    // for TargetIsNoInput above.
    FolderWriteOptions write;
    write.replace = options.force;
    write.inputs = {imagePath};
    if (Status written = WriteFilesIntoFolder(AbsoluteFolder(folder), files, write); !written) {
        return written;
    }
    return banks;
}

}  // namespace brevik

#include "core/eprom/image_extract.h"

#include <filesystem>

#include "core/audio/code_inverse.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_info.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/ini_file.h"
#include "core/io/path_text.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

std::string AbsoluteFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::u8string name(folder.begin(), folder.end());
    fs::path absolute = fs::absolute(fs::path(name), ec).lexically_normal();
    if (ec) return folder;
    std::u8string text = absolute.u8string();
    std::string result(text.begin(), text.end());
    while (result.size() > 1 && IsFolderSeparator(result.back())) result.pop_back();
    return result;
}

struct PlannedBank {
    ExtractedBank report;
    ExtractedImage image;
};

}  // namespace

std::string ImageStem(const std::string& imagePath) {
    const std::string name = FileNamePart(imagePath);
    const std::string stem = name.substr(0, name.size() - FileNameExtension(name).size());
    return stem.empty() ? "image" : stem;
}

ExtractedImage ExtractImage(std::span<const std::uint8_t> image) {
    ExtractedImage result;
    result.foreignHeaderWords = ForeignHeaderWords(image);
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        ExtractedSlot& out = result.slots[static_cast<std::size_t>(i)];
        std::uint32_t end = slot.FirstWord;
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            if (ImageWord(image, w) != 0) end = w + 1;
        }
        out.samples.reserve(end - slot.FirstWord);
        for (std::uint32_t w = slot.FirstWord; w < end; ++w) {
            const CodeSample sample = SampleForCode(ImageWord(image, w));
            out.samples.push_back(sample.pcm);
            out.approximated += !sample.exact;
        }
    }
    return result;
}

namespace {

// Everything an extraction will write, worked out before anything is written.
Result<std::vector<PlannedBank>> PlanExtraction(const std::string& imagePath,
                                                const std::string& folder,
                                                const ExtractOptions& options) {
    Result<std::vector<std::uint8_t>> read = ReadEpromImage(imagePath);
    if (!read) return read.status();
    const std::vector<std::uint8_t>& bytes = *read;
    const bool vastbank = bytes.size() == k27C160Bytes;
    if (options.bank != 0 && !vastbank) {
        return Failure(imagePath + " is a 27C400 image: it has no banks to choose from");
    }
    if (options.bank < 0 || options.bank > 4) {
        return Failure("a 27C160 image has banks 1 to 4");
    }

    const std::string root = AbsoluteFolder(folder);
    const std::string stem = ImageStem(imagePath);

    std::vector<PlannedBank> plan;
    for (int bank = vastbank ? 1 : 0; bank <= (vastbank ? 4 : 0); ++bank) {
        if (options.bank != 0 && bank != options.bank) continue;
        PlannedBank p;
        p.report.bank = bank;
        p.report.folder = bank == 0 ? root : JoinPath(root, "bank" + std::to_string(bank));
        p.report.projectPath = JoinPath(p.report.folder, stem + ".ini");
        const std::size_t offset = bank == 0 ? 0 : static_cast<std::size_t>(bank - 1) * ImageBytes;
        p.image = ExtractImage(std::span<const std::uint8_t>(bytes).subspan(offset, ImageBytes));
        p.report.foreignHeaderWords = p.image.foreignHeaderWords;
        for (int i = 0; i < SlotCount; ++i) {
            const auto s = static_cast<std::size_t>(i);
            p.report.approximated[s] = p.image.slots[s].approximated;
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
                                                   const std::string& folder,
                                                   const ExtractOptions& options) {
    Result<std::vector<PlannedBank>> plan = PlanExtraction(imagePath, folder, options);
    if (!plan) return plan.status();
    return TargetsOf(*plan);
}

Result<std::vector<ExtractedBank>> ExtractImageFile(const std::string& imagePath,
                                                    const std::string& folder,
                                                    const ExtractOptions& options) {
    Result<std::vector<PlannedBank>> planned = PlanExtraction(imagePath, folder, options);
    if (!planned) return planned.status();
    std::vector<PlannedBank>& plan = *planned;
    if (!options.force) {
        for (const std::string& path : TargetsOf(plan)) {
            if (PathExists(path)) {
                return Failure(path + " exists already (use --force to replace it)");
            }
        }
    }

    const std::string root = AbsoluteFolder(folder);
    std::vector<ExtractedBank> banks;
    for (PlannedBank& p : plan) {
        for (const std::string& dir : {root, p.report.folder}) {
            if (KindOf(dir) == FileKind::Missing && !CreateFolder(dir)) {
                return Failure("cannot create the folder " + dir);
            }
        }
        SlotTexts texts;
        for (int i = 0; i < SlotCount; ++i) {
            const auto s = static_cast<std::size_t>(i);
            const std::string& path = p.report.soundPaths[s];
            if (path.empty()) continue;
            if (Status written =
                    WriteMonoWav(path, {imagePath}, kSlotSampleRate, p.image.slots[s].samples);
                !written) {
                return written;
            }
            texts[s] = path;
        }
        try {
            SaveProjectFile(p.report.projectPath, texts, "");
        } catch (const IniWriteError& e) {
            return Failure(e.what());
        }
        banks.push_back(p.report);
    }
    return banks;
}

}  // namespace brevik

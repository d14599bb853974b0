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

bool WriteSound(const std::string& path, const std::string& imagePath,
                const std::vector<std::int16_t>& samples, std::string& error) {
    std::string data;
    const auto header =
        WavHeader44(kSlotSampleRate, static_cast<std::uint32_t>(samples.size() * 2));
    data.append(header.begin(), header.end());
    for (std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        data.push_back(static_cast<char>(u & 0xFF));
        data.push_back(static_cast<char>(u >> 8));
    }
    return WriteFileAtomically(path, data, {imagePath}, &error);
}

struct PlannedBank {
    ExtractedBank report;
    ExtractedImage image;
};

}  // namespace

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

ExtractResult ExtractImageFile(const std::string& imagePath, const std::string& folder,
                               const ExtractOptions& options) {
    ExtractResult result;
    std::vector<std::uint8_t> bytes;
    if (!ReadEpromImage(imagePath, bytes, result.error)) return result;
    const bool vastbank = bytes.size() == k27C160Bytes;
    if (options.bank != 0 && !vastbank) {
        result.error = imagePath + " is a 27C400 image: it has no banks to choose from";
        return result;
    }
    if (options.bank < 0 || options.bank > 4) {
        result.error = "a 27C160 image has banks 1 to 4";
        return result;
    }

    const std::string root = AbsoluteFolder(folder);
    std::string stem = FileNamePart(imagePath);
    stem = stem.substr(0, stem.size() - FileNameExtension(stem).size());
    if (stem.empty()) stem = "image";

    // Everything that will be written, before anything is.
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
    if (!options.force) {
        for (const PlannedBank& p : plan) {
            for (const std::string& path : p.report.soundPaths) {
                if (!path.empty() && PathExists(path)) {
                    result.error = path + " exists already (use --force to replace it)";
                    return result;
                }
            }
            if (PathExists(p.report.projectPath)) {
                result.error = p.report.projectPath + " exists already (use --force to replace it)";
                return result;
            }
        }
    }

    for (PlannedBank& p : plan) {
        for (const std::string& dir : {root, p.report.folder}) {
            if (KindOf(dir) == FileKind::Missing && !CreateFolder(dir)) {
                result.error = "cannot create the folder " + dir;
                return result;
            }
        }
        SlotTexts texts;
        for (int i = 0; i < SlotCount; ++i) {
            const auto s = static_cast<std::size_t>(i);
            const std::string& path = p.report.soundPaths[s];
            if (path.empty()) continue;
            if (!WriteSound(path, imagePath, p.image.slots[s].samples, result.error)) return result;
            texts[s] = path;
        }
        try {
            SaveProjectFile(p.report.projectPath, texts, "");
        } catch (const IniWriteError& e) {
            result.error = e.what();
            return result;
        }
        result.banks.push_back(p.report);
    }
    result.ok = true;
    return result;
}

}  // namespace brevik

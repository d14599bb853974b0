#include "core/project/kit_balance.h"

#include "core/audio/sound_check.h"
#include "core/audio/sound_prepare.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_sound.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/folder_write.h"
#include "core/io/ini_file.h"
#include "core/io/path_text.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

// The largest file that can hold a prepared sound: longer ones are prepared (and refused as
// too long) without being read into memory here.
constexpr std::uint64_t kLargestPreparedFile = kWavHeaderBytes + 2 * kMaxPreparedSamples;

std::string SoundTarget(const std::string& root, std::size_t slot) {
    return JoinPath(root, std::string(SlotTable[slot].Key) + ".wav");
}

std::string SlotName(std::size_t slot) {
    return std::string(SlotTable[slot].Key) + " (" + std::string(SlotTable[slot].Caption) + ")";
}

}  // namespace

Result<std::vector<std::int16_t>> BalanceInputSamples(const std::string& path) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    std::vector<std::uint8_t> bytes;
    if (Status read = ReadUpTo(file, bytes, kLargestPreparedFile + 1); !read) return read;
    if (std::optional<std::vector<std::int16_t>> samples = PreparedFormSamples(bytes)) {
        return std::move(*samples);
    }
#ifdef BREVIK_HAS_PREPARE
    return PrepareSamples(path, PrepareOptions{});
#else
    return Failure(TextForMessage(path) +
                   " must be prepared first (31250 Hz mono 16-bit with a plain header); this "
                   "build cannot prepare sounds");
#endif
}

std::vector<std::string> KitBalanceTargets(const SlotTexts& slotTexts, const std::string& folder,
                                           const std::string& projectName) {
    const std::string root = AbsoluteFolder(folder);
    std::vector<std::string> targets;
    for (std::size_t s = 0; s < SlotCount; ++s) {
        if (!slotTexts[s].empty()) targets.push_back(SoundTarget(root, s));
    }
    targets.push_back(JoinPath(root, projectName + ".ini"));
    return targets;
}

Result<BalancedKit> BalanceKit(const SlotTexts& slotTexts, const std::string& programFolder,
                               const std::string& folder, const std::string& projectName,
                               std::string_view baseProjectText,
                               const std::vector<std::string>& otherInputs,
                               const KitBalanceOptions& options) {
    if (options.targetLufs && !IsBalanceTarget(*options.targetLufs)) {
        return Failure("A loudness target is " +
                       std::to_string(static_cast<int>(kLowestBalanceTarget)) + " to 0 LUFS");
    }
    if (!IsBalanceLimit(options.limitDb)) {
        return Failure("The limiting is 0 to " +
                       std::to_string(static_cast<int>(kMaxBalanceLimitDb)) + " dB");
    }
    const std::string root = AbsoluteFolder(folder);
    BalancedKit kit;
    kit.projectPath = JoinPath(root, projectName + ".ini");

    // Every sound read before anything is balanced or written.
    std::vector<std::vector<std::int16_t>> sounds;
    std::vector<std::size_t> heard;  // what each slot holds of its sound
    FolderWriteOptions write;
    write.replace = options.force;
    write.inputs = otherInputs;
    for (std::size_t s = 0; s < SlotCount; ++s) {
        if (slotTexts[s].empty()) continue;
        BalancedSlot slot;
        slot.slot = s;
        slot.sourcePath = ResolveSlotPath(slotTexts[s], programFolder);
        slot.outputPath = SoundTarget(root, s);
        Result<std::vector<std::int16_t>> samples = BalanceInputSamples(slot.sourcePath);
        if (!samples) return Failure(SlotName(s) + ": " + samples.error());
        sounds.push_back(std::move(*samples));
        heard.push_back(SlotTable[s].CapacityBytes / 2);
        write.inputs.push_back(slot.sourcePath);
        kit.slots.push_back(std::move(slot));
    }
    Result<KitBalance> balanced = BalanceSounds(sounds, options.targetLufs, heard, options.limitDb);
    if (!balanced) return balanced.status();
    kit.targetLufs = balanced->targetLufs;
    kit.summary = balanced->summary;

    std::vector<FolderFile> files;
    SlotTexts texts;
    for (std::size_t i = 0; i < kit.slots.size(); ++i) {
        BalancedSlot& slot = kit.slots[i];
        slot.sound = std::move(balanced->sounds[i]);
        const std::vector<std::uint8_t> bytes = MonoWavBytes(kSlotSampleRate, slot.sound.samples);
        files.push_back({slot.outputPath, std::string(bytes.begin(), bytes.end())});
        texts[slot.slot] = slot.outputPath;
    }
    Result<std::string> project = ProjectFileText(texts, baseProjectText);
    if (!project) {
        return Failure("Could not write " + TextForMessage(kit.projectPath) + ": " +
                       project.error());
    }
    files.push_back({kit.projectPath, std::move(*project)});
    if (Status written = WriteFilesIntoFolder(root, files, write); !written) return written;
    return kit;
}

Result<BalancedKit> BalanceProjectFile(const std::string& projectPath,
                                       const std::string& programFolder, const std::string& folder,
                                       const KitBalanceOptions& options) {
    std::string text;
    const IniRead read = ReadIniText(projectPath, text);
    if (read.missing) return Failure("no project file " + TextForMessage(projectPath));
    if (!read.status) {
        return Failure("cannot read project file " + TextForMessage(projectPath) + ": " +
                       read.status.error());
    }
    MemorySource source({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                        projectPath);
    SlotTexts texts;
    bool hasSection = false;
    if (Status loaded = LoadProject(source, texts, &hasSection); !loaded) {
        return Failure("cannot read project file " + TextForMessage(projectPath) + ": " +
                       loaded.error());
    }
    if (!hasSection)
        return Failure(TextForMessage(projectPath) +
                       " is not a project file (no [WAV_FILES] section)");
    const std::string name = FileNamePart(ReplaceExtension(projectPath, ""));
    return BalanceKit(texts, programFolder, folder, name.empty() ? "project" : name, text,
                      {projectPath}, options);
}

}  // namespace brevik

#include "core/project/kit_balance.h"

#include <optional>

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

// Tells a sound read again from the one measured (FNV-1a over the samples).
std::uint64_t Checksum(const std::vector<std::int16_t>& samples) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::int16_t s : samples) {
        hash = (hash ^ static_cast<std::uint16_t>(s)) * 0x100000001b3u;
    }
    return hash;
}

// BalanceInputSamples for a file already open.
Result<std::vector<std::int16_t>> SamplesOf(FileSource& file) {
    const std::string path = file.Name();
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

}  // namespace

Result<std::vector<std::int16_t>> BalanceInputSamples(const std::string& path) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    return SamplesOf(file);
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
    FolderWriteOptions write;
    write.replace = options.force;
    write.inputs = otherInputs;
    for (std::size_t s = 0; s < SlotCount; ++s) {
        if (slotTexts[s].empty()) continue;
        BalancedSlot slot;
        slot.slot = s;
        slot.sourcePath = ResolveSlotPath(slotTexts[s], programFolder);
        slot.outputPath = SoundTarget(root, s);
        write.inputs.push_back(slot.sourcePath);
        kit.slots.push_back(std::move(slot));
    }
    // A project file that is replaced keeps the sections this one does not write (its own
    // file only: a link there is replaced, never read through).
    std::string replaced;
    if (options.force && EntryAt(kit.projectPath) == EntryKind::File &&
        KindOf(kit.projectPath) == FileKind::Regular) {
        if (const IniRead read = ReadIniText(kit.projectPath, replaced); !read.status) {
            return Failure(
                "Could not write " + TextForMessage(kit.projectPath) +
                ": it cannot be read, so its other sections would be lost: " + read.status.error());
        }
    }

    // Every sound is measured first, and only its figures kept; then each is read again,
    // balanced and kept as the file it becomes. A kit of long sounds so costs little more
    // memory than the files written, which must all be ready before the folder gets any.
    const auto heard = [&](const BalancedSlot& slot) {
        return std::size_t{SlotTable[slot.slot].CapacityBytes / 2};  // what the machine plays
    };
    std::vector<SoundLevel> levels;
    std::vector<std::uint64_t> checksums;  // of the samples measured
    // A pipe or a device gives its sound only once: that sound is kept from the first read.
    std::vector<std::optional<std::vector<std::int16_t>>> kept(kit.slots.size());
    auto read = [&](const BalancedSlot& slot) -> Result<std::vector<std::int16_t>> {
        // Opened as the builder opens it, so a missing file is named as the project names it.
        FileSource file;
        if (Status opened = OpenSlotFile(file, slotTexts[slot.slot], programFolder); !opened) {
            return Failure(SlotName(slot.slot) + ": " + opened.error());
        }
        Result<std::vector<std::int16_t>> samples = SamplesOf(file);
        if (!samples) return Failure(SlotName(slot.slot) + ": " + samples.error());
        return samples;
    };
    for (std::size_t i = 0; i < kit.slots.size(); ++i) {
        const BalancedSlot& slot = kit.slots[i];
        Result<std::vector<std::int16_t>> samples = read(slot);
        if (!samples) return samples.status();
        Result<SoundLevel> level =
            MeasureForBalance(*samples, heard(slot), options.targetLufs, options.limitDb);
        if (!level) return level.status();
        levels.push_back(*level);
        checksums.push_back(Checksum(*samples));
        if (KindOf(slot.sourcePath) != FileKind::Regular) kept[i] = std::move(*samples);
    }
    kit.targetLufs = BalanceLevel(levels, options.targetLufs, options.limitDb);

    std::vector<FolderFile> files;
    std::vector<BalancedSound> sounds;
    SlotTexts texts;
    for (std::size_t i = 0; i < kit.slots.size(); ++i) {
        BalancedSlot& slot = kit.slots[i];
        Result<std::vector<std::int16_t>> samples =
            kept[i] ? Result<std::vector<std::int16_t>>(std::move(*kept[i])) : read(slot);
        if (!samples) return samples.status();
        if (Checksum(*samples) != checksums[i]) {
            return Failure(SlotName(slot.slot) + ": " + TextForMessage(slot.sourcePath) +
                           " changed while the kit was balanced");
        }
        Result<BalancedSound> sound =
            BalanceSound(*samples, heard(slot), levels[i], kit.targetLufs, options.limitDb);
        if (!sound) return sound.status();
        const std::vector<std::uint8_t> bytes = MonoWavBytes(kSlotSampleRate, sound->samples);
        sound->samples = std::vector<std::int16_t>();  // in the file now: freed
        slot.sound = *sound;
        sounds.push_back(std::move(*sound));
        files.push_back({slot.outputPath, std::string(bytes.begin(), bytes.end())});
        texts[slot.slot] = slot.outputPath;
    }
    kit.summary = SummaryOfBalance(sounds);
    Result<std::string> project = ProjectFileText(texts, baseProjectText);
    if (!project) {
        return Failure("Could not write " + TextForMessage(kit.projectPath) + ": " +
                       project.error());
    }
    std::string text = IniTextWithSectionsOf(*project, replaced);
    // The kit builds as the project it came from does, whatever the replaced file said.
    const Result<SampleEncoding> source = EncodingOfProjectText(*project);
    const Result<SampleEncoding> merged = EncodingOfProjectText(text);
    if (source && (!merged || *merged != *source)) text = ProjectTextWithEncoding(text, *source);
    files.push_back({kit.projectPath, std::move(text)});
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

/*
 * Imports a drum kit from a Hydrogen drumkit, an SFZ file or a folder of sounds into a project
 * folder. ReadKitSource picks a reader from what the path is and its extension, then marks each
 * present layer readable by whether its length in seconds can be found. ImportKit reads an
 * optional map file and lets MapKit choose a layer per slot. It prepares each chosen sound to fit
 * its slot and balances all the sounds together. It then writes them as KEY.wav files with a
 * project file named after the kit. Nothing reaches the folder until every sound is prepared and
 * balanced and the project text is made.
 */
#include "core/project/kit_import.h"

#include <algorithm>

#include "core/audio/sound_prepare.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"
#include "core/io/file_system.h"
#include "core/io/folder_write.h"
#include "core/io/ini_file.h"
#include "core/io/path_text.h"
#include "core/project/kit_source_folder.h"
#include "core/project/kit_source_hydrogen.h"
#include "core/project/kit_source_sfz.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

// A map file is a few dozen lines; anything much larger is no map file.
constexpr std::uint64_t kMaxMapFileBytes = 1u << 20;

// A folder holding a regular drumkit.xml is read as a Hydrogen kit, and any other folder as a
// folder of sounds; for a file, the extension decides case-blind, so "Kit.SFZ" is read as SFZ.
Result<KitSource> ReadByKind(const std::string& path) {
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Missing) return Failure("no kit " + TextForMessage(path));
    if (kind == FileKind::Folder) {
        const std::string xml = JoinPath(path, "drumkit.xml");
        if (KindOf(xml) == FileKind::Regular) return ReadHydrogenKit(xml);
        return ReadFolderKit(path);
    }
    const std::string extension = ToLowerAscii(FileNameExtension(path));
    if (extension == ".sfz") return ReadSfzKit(path);
    if (extension == ".h2drumkit") return ReadHydrogenArchive(path);
    if (extension == ".xml") return ReadHydrogenKit(path);
    return Failure(TextForMessage(path) +
                   " is no kit: give a Hydrogen drumkit (its folder, drumkit.xml or .h2drumkit), "
                   "an .sfz file or a folder of sounds");
}

// For an instrument with one layer this is empty; the second of three layers spanning 64 to 127
// gives "2 of 3, velocity 64-127".
std::string LayerText(const KitInstrument& instrument, std::size_t layer) {
    if (instrument.layers.size() < 2) return "";
    const KitLayer& l = instrument.layers[layer];
    return std::to_string(layer + 1) + " of " + std::to_string(instrument.layers.size()) +
           ", velocity " + std::to_string(l.lowVelocity) + "-" + std::to_string(l.highVelocity);
}

}  // namespace

Result<KitSource> ReadKitSource(const std::string& path) {
    Result<KitSource> kit = ReadByKind(path);
    if (!kit) return kit;
    for (KitInstrument& instrument : kit->instruments) {
        for (KitLayer& layer : instrument.layers) {
            if (!layer.present) continue;
            // A file no sound can be read from is passed over here, so that another sound can
            // take its slot, rather than stopping the kit when it is prepared.
            layer.seconds = SoundSeconds(layer.path);
            layer.readable = layer.seconds.has_value();
        }
    }
    // The name is also the project file's name below, so an empty one would give the file
    // "<folder>/.ini".
    if (kit->name.empty()) kit->name = "kit";
    return kit;
}

Result<ImportedKit> ImportKit(const std::string& source, const std::string& folder,
                              const KitImportOptions& options) {
    std::vector<KitMapLine> map;
    if (!options.mapFile.empty()) {
        FileSource file;
        if (Status opened = file.Open(options.mapFile); !opened) return opened;
        std::vector<std::uint8_t> bytes;
        // One byte more than the limit is read, so a file of exactly 1 MiB passes and any larger
        // one is caught by the size test below.
        if (Status read = ReadUpTo(file, bytes, kMaxMapFileBytes + 1); !read) return read;
        if (bytes.size() > kMaxMapFileBytes) {
            return Failure(TextForMessage(options.mapFile) + " is too large for a map file");
        }
        Result<std::vector<KitMapLine>> parsed =
            ParseKitMap(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        options.mapFile);
        if (!parsed) return parsed.status();
        map = std::move(*parsed);
    }
    Result<KitSource> kit = ReadKitSource(source);
    if (!kit) return kit.status();
    // The mapping gives the chosen instrument layers per slot, the slots left empty, and the
    // instruments left out with the reason.
    Result<KitMapping> mapping = MapKit(*kit, map, options.mapFile);
    if (!mapping) return mapping.status();
    // Without a single chosen sound there is nothing to write, so no project of empty slots is
    // made.
    if (mapping->choices.empty()) {
        return Failure("no instrument of " + TextForMessage(source) +
                       " leads to a slot (use --map to place them)");
    }

    const std::string root = AbsoluteFolder(folder);
    ImportedKit imported;
    imported.emptySlots = mapping->emptySlots;
    imported.notes = kit->notes;
    for (const KitLeftOut& out : mapping->leftOut) {
        imported.leftOut.emplace_back(kit->instruments[out.instrument].name, out.why);
    }
    FolderWriteOptions write;
    write.replace = options.force;
    // The kit source, the map file and, below, each chosen sound file are inputs, so none of them
    // can be written over by the import.
    write.inputs = {source};
    if (!options.mapFile.empty()) write.inputs.push_back(options.mapFile);

    // Each sound as prepare --slot makes it: mono, 31250 Hz, cut to its slot with a fade.
    std::vector<std::vector<std::int16_t>> sounds;
    std::vector<std::size_t> heard;
    for (const KitChoice& choice : mapping->choices) {
        const KitInstrument& instrument = kit->instruments[choice.instrument];
        const KitLayer& layer = instrument.layers[choice.layer];
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(choice.slot)];
        PrepareOptions prepare;
        // Each sound is cut to what its slot holds, so a long sample costs no more than the slot's
        // capacity once prepared.
        prepare.fitBytes = slot.CapacityBytes;
        PrepareReport report;
        Result<std::vector<std::int16_t>> samples = PrepareSamples(layer.path, prepare, &report);
        if (!samples) {
            return Failure(std::string(slot.Key) + " (" + TextForMessage(instrument.name) +
                           "): " + samples.error());
        }
        ImportedSlot s;
        s.choice = choice;
        s.instrument = instrument.name;
        s.file = layer.file;
        s.layer = LayerText(instrument, choice.layer);
        s.basis = KitBasisText(choice, instrument);
        // The report tells how many samples were kept out of the sound's full length, so a cut
        // sound can be shown as such.
        s.keptSamples = report.shape.samples;
        s.fullSamples = report.shape.fullSamples;
        s.outputPath = JoinPath(root, std::string(slot.Key) + ".wav");
        imported.slots.push_back(std::move(s));
        write.inputs.push_back(layer.path);
        sounds.push_back(std::move(*samples));
        // Half the slot's bytes is the number of 16-bit samples the machine plays from it, and the
        // balance measures only that part.
        heard.push_back(slot.CapacityBytes / 2);
    }
    // Balanced as brevik-cli balance balances a kit: the highest loudness all can reach.
    Result<KitBalance> balance = BalanceSounds(sounds, std::nullopt, heard);
    if (!balance) return balance.status();
    // With no target given to BalanceSounds, the target is the highest loudness every chosen sound
    // can reach.
    imported.targetLufs = balance->targetLufs;
    imported.summary = balance->summary;

    std::vector<FolderFile> files;
    SlotTexts texts;
    for (std::size_t i = 0; i < imported.slots.size(); ++i) {
        ImportedSlot& slot = imported.slots[i];
        BalancedSound& sound = balance->sounds[i];
        const std::vector<std::uint8_t> bytes = MonoWavBytes(kSlotSampleRate, sound.samples);
        // The samples are freed once they are WAV bytes, so the returned slot keeps only the
        // balance figures.
        sound.samples = std::vector<std::int16_t>();
        slot.sound = sound;
        files.push_back({slot.outputPath, std::string(bytes.begin(), bytes.end())});
        texts[static_cast<std::size_t>(slot.choice.slot)] = slot.outputPath;
    }
    imported.projectPath = JoinPath(root, kit->name + ".ini");
    // A project file that is replaced keeps the sections this one does not write, as balance's.
    std::string replaced;
    // Only a regular file standing at that path is read, so a link there is replaced and never
    // read through; an unreadable file stops the import rather than losing its other sections.
    if (options.force && EntryAt(imported.projectPath) == EntryKind::File &&
        KindOf(imported.projectPath) == FileKind::Regular) {
        if (const IniRead read = ReadIniText(imported.projectPath, replaced); !read.status) {
            return Failure(
                "Could not write " + TextForMessage(imported.projectPath) +
                ": it cannot be read, so its other sections would be lost: " + read.status.error());
        }
    }
    Result<std::string> project = ProjectFileText(texts);
    if (!project) {
        return Failure("Could not write " + TextForMessage(imported.projectPath) + ": " +
                       project.error());
    }
    std::string text = IniTextWithSectionsOf(*project, replaced);
    // Without --encoding a replaced project keeps the encoding it asked for.
    if (options.encoding) {
        text = ProjectTextWithEncoding(text, *options.encoding);
    } else if (!EncodingOfProjectText(text)) {
        text = ProjectTextWithEncoding(text, kDefaultEncoding);
    }
    files.push_back({imported.projectPath, std::move(text)});
    // Sounds then the project file go in one write, replacing existing entries only with force.
    if (Status written = WriteFilesIntoFolder(root, files, write); !written) return written;
    return imported;
}

}  // namespace brevik

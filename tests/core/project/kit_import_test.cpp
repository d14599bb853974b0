/*
 * Tests ImportKit, which turns a Hydrogen drumkit folder or .h2drumkit archive, an SFZ file or a
 * plain folder of samples into one WAV per chosen slot plus a project .ini in an output folder.
 * Fixtures write real sound files through libsndfile in several rates, depths and formats, and
 * ByKey indexes the returned ImportedKit by slot key so each test can check which source file
 * landed in which slot. The first test prepares and balances the chosen sources again itself and
 * compares the samples with what the import wrote. The others cover writing all or nothing,
 * --force, archive against folder, name-based matching of sample packs, and SFZ parsing with a map
 * file.
 */
#include "core/project/kit_import.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/audio/sound_prepare.h"
#include "core/audio/wav_header.h"
#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/sound_writer.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteText;

// Looks the chosen slot up in SlotTable by index, so slot.choice.slot must be a valid slot number.
std::string Key(const ImportedSlot& slot) {
    return std::string(SlotTable[static_cast<std::size_t>(slot.choice.slot)].Key);
}

// The pointers point into kit.slots, so the kit must outlive the map; two slots with one key would
// keep only the last.
std::map<std::string, const ImportedSlot*> ByKey(const ImportedKit& kit) {
    std::map<std::string, const ImportedSlot*> slots;
    for (const ImportedSlot& slot : kit.slots) slots[Key(slot)] = &slot;
    return slots;
}

// Writes a sine tone of the given frequency, amplitude and length in whatever libsndfile format,
// rate and channel count is asked for.
void WriteTone(const std::string& path, int format, int rate, int channels, double hz,
               double amplitude, double seconds) {
    test::WriteSound(path, format, rate, channels,
                     test::Sine(hz, amplitude, rate, channels, seconds));
}

// A Hydrogen drumkit as owners have them: a kick of two layers (the loud one FLAC), a 24-bit
// 96 kHz stereo snare longer than its slot, a ride whose sample is missing, a cowbell already
// in the slot form.
struct HydrogenFixture {
    TempDir dir;
    std::string kit = dir / "GM Kit";
    // The Ride names ride.wav, which is never written, so it must be left out; the snare's layer
    // sits directly in its instrument, with no instrumentComponent around it, and is still
    // expected to be imported.
    HydrogenFixture() {
        test::MakeFolder(kit);
        WriteTone(kit + "/kick_soft.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 60, 0.1, 0.3);
        WriteTone(kit + "/kick_hard.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 55, 0.7,
                  0.3);
        // At 31250 Hz, 1.5 s is 1.5 × 31250 = 46875 samples, the fullSamples checked below, and
        // more than the snare slot keeps.
        WriteTone(kit + "/snare24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 96000, 2, 300, 0.5, 1.5);
        // Already 31250 Hz mono 16-bit, so the 0.1 s cowbell (3125 samples) is expected to be kept
        // whole.
        WriteTone(kit + "/cowbell.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 31250, 1, 800, 0.3, 0.1);
        WriteText(kit + "/drumkit.xml",
                  "<?xml version='1.0'?>\n<drumkit_info><name>GM Kit</name><instrumentList>\n"
                  "<instrument><name>Kick</name><midiOutNote>36</midiOutNote>"
                  "<instrumentComponent>"
                  "<layer><filename>kick_soft.wav</filename><min>0</min><max>0.6</max></layer>"
                  "<layer><filename>kick_hard.flac</filename><min>0.6</min><max>1</max></layer>"
                  "</instrumentComponent></instrument>\n"
                  "<instrument><name>Snare</name><midiOutNote>38</midiOutNote>"
                  "<layer><filename>snare24.wav</filename><min>0</min><max>1</max></layer>"
                  "</instrument>\n"
                  "<instrument><name>Ride</name><midiOutNote>51</midiOutNote>"
                  "<layer><filename>ride.wav</filename></layer></instrument>\n"
                  "<instrument><name>Cowbell</name><midiOutNote>56</midiOutNote>"
                  "<layer><filename>cowbell.wav</filename></layer></instrument>\n"
                  "</instrumentList></drumkit_info>\n");
    }
};

// The samples of a WAV file Brevik wrote (44-byte header, 31250 Hz mono 16-bit).
std::vector<std::int16_t> SamplesOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(test::Le32(bytes, 24), 31250u) << path;
    EXPECT_EQ(test::Le16(bytes, 22), 1u) << path;
    std::vector<std::int16_t> samples;
    // Reading starts right after the header; the at + 1 bound drops a trailing odd byte instead of
    // reading past the end.
    for (std::size_t at = kWavHeaderBytes; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(test::Le16(bytes, at)));
    }
    return samples;
}

TEST(KitImport, AHydrogenKitBecomesSlotSoundsPreparedBalancedAndAProject) {
    HydrogenFixture f;
    KitImportOptions options;
    // A non-default encoding, so the end of the test can show the project records the one asked
    // for.
    options.encoding = SampleEncoding::Nearest;
    const Result<ImportedKit> kit = ImportKit(f.kit, f.dir / "out", options);
    ASSERT_TRUE(kit) << kit.error();
    auto slots = ByKey(*kit);
    // Kick, snare and cowbell only: the ride has no sound to import.
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots.at("BD1")->file, "kick_hard.flac");  // the layer nearest full velocity
    EXPECT_EQ(slots.at("BD1")->layer, "2 of 2, velocity 76-127");
    EXPECT_EQ(slots.at("BD1")->basis, "note 36");
    EXPECT_EQ(slots.at("SD1")->file, "snare24.wav");
    EXPECT_EQ(slots.at("Cowb")->file, "cowbell.wav");
    ASSERT_EQ(kit->leftOut.size(), 1u);
    EXPECT_EQ(kit->leftOut[0].first, "Ride");
    EXPECT_EQ(kit->leftOut[0].second, "its sound is missing: ride.wav");
    EXPECT_EQ(kit->emptySlots.size(), static_cast<std::size_t>(SlotCount - 3));
    // Nothing is written into the source kit and nothing beside the output folder is created.
    EXPECT_EQ(f.dir.Entries(), (std::vector<std::string>{"GM Kit", "out"}));
    EXPECT_EQ(test::Entries(f.dir / "out"),
              (std::vector<std::string>{"BD1.wav", "Cowb.wav", "GM Kit.ini", "SD1.wav"}));

    // Each sound is what prepare --slot makes of it, with the kit's balance gain: prepared
    // here again and balanced alone against the others, it gives the same samples.
    std::vector<std::vector<std::int16_t>> prepared;
    std::vector<std::size_t> heard;
    for (const ImportedSlot& slot : kit->slots) {
        const SoundSlot& s = SlotTable[static_cast<std::size_t>(slot.choice.slot)];
        PrepareOptions prepare;
        // The slot's capacity in bytes; with 16-bit samples at most half as many samples fit, as
        // the check two lines down requires.
        prepare.fitBytes = s.CapacityBytes;
        Result<std::vector<std::int16_t>> samples =
            PrepareSamples(f.kit + "/" + slot.file, prepare);
        ASSERT_TRUE(samples) << samples.error();
        EXPECT_EQ(slot.keptSamples, samples->size()) << Key(slot);
        EXPECT_LE(slot.keptSamples, s.CapacityBytes / 2) << Key(slot);
        prepared.push_back(std::move(*samples));
        // Each sound is balanced over the length its slot can play, capacity / 2 samples.
        heard.push_back(s.CapacityBytes / 2);
    }
    const Result<KitBalance> balance = BalanceSounds(prepared, std::nullopt, heard);
    ASSERT_TRUE(balance);
    for (std::size_t i = 0; i < kit->slots.size(); ++i) {
        // The indexes line up because prepared was filled in the order of kit->slots.
        EXPECT_EQ(SamplesOf(kit->slots[i].outputPath), balance->sounds[i].samples)
            << Key(kit->slots[i]);
    }
    // The snare (1.5 s) is cut to its slot; the cowbell (0.1 s) is whole.
    EXPECT_LT(slots.at("SD1")->keptSamples, slots.at("SD1")->fullSamples);
    EXPECT_EQ(slots.at("SD1")->fullSamples, 46875u);
    EXPECT_EQ(slots.at("Cowb")->keptSamples, slots.at("Cowb")->fullSamples);
    EXPECT_EQ(kit->summary.reached, kit->summary.sounds);

    SlotTexts texts;
    ASSERT_TRUE(LoadProjectFile(kit->projectPath, texts));
    // The project names each written sound by its full path in the output folder; slots that got
    // no sound stay empty.
    EXPECT_EQ(texts[static_cast<std::size_t>(FindSlot("BD1"))], f.dir / "out/BD1.wav");
    EXPECT_EQ(texts[static_cast<std::size_t>(FindSlot("SD2"))], "");
    const Result<SampleEncoding> encoding = LoadProjectEncoding(kit->projectPath);
    ASSERT_TRUE(encoding);
    EXPECT_EQ(*encoding, SampleEncoding::Nearest);
}

TEST(KitImport, TheFolderGetsEverythingOrNothingAndIsReplacedOnlyWhenForced) {
    HydrogenFixture f;
    KitImportOptions nearest;
    nearest.encoding = SampleEncoding::Nearest;
    ASSERT_TRUE(ImportKit(f.kit, f.dir / "out", nearest));
    const std::vector<std::uint8_t> before = ReadBytes(f.dir / "out/BD1.wav");
    // Three junk bytes make it visible whether the refused import below touches the file.
    test::WriteBytes(f.dir / "out/BD1.wav", {1, 2, 3});
    // Default options, so no force: the existing folder is in the way.
    const Result<ImportedKit> again = ImportKit(f.kit, f.dir / "out", {});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.Is(FailureKind::InTheWay)) << again.error();
    EXPECT_TRUE(again.error().ends_with(kInTheWay)) << again.error();
    EXPECT_EQ(ReadBytes(f.dir / "out/BD1.wav"), (std::vector<std::uint8_t>{1, 2, 3}));
    KitImportOptions force;
    force.force = true;
    // A section the import does not write itself, to show a forced replacement carries it over.
    WriteText(f.dir / "out/GM Kit.ini", test::ReadText(f.dir / "out/GM Kit.ini") + "[MINE]\nx=1\n");
    ASSERT_TRUE(ImportKit(f.kit, f.dir / "out", force));
    EXPECT_EQ(ReadBytes(f.dir / "out/BD1.wav"), before);
    // The replaced project keeps its own sections and, without --encoding, its encoding.
    const std::string project = test::ReadText(f.dir / "out/GM Kit.ini");
    EXPECT_NE(project.find("[MINE]\nx=1"), std::string::npos) << project;
    const Result<SampleEncoding> kept = LoadProjectEncoding(f.dir / "out/GM Kit.ini");
    ASSERT_TRUE(kept);
    // The forced run gave no encoding, yet the project keeps Nearest from the first import rather
    // than reverting to a default.
    EXPECT_EQ(*kept, SampleEncoding::Nearest);

    // A kit whose samples would be written over (the output is the kit's own folder, with a
    // sample named as a slot file) is refused, even with --force, and nothing is written.
    test::WriteBytes(f.kit + "/Cowb.wav", ReadBytes(f.kit + "/cowbell.wav"));
    WriteText(f.dir / "map.txt", "Cowb = Cowb.wav\n");
    force.mapFile = f.dir / "map.txt";
    const std::vector<std::string> entries = test::Entries(f.kit);
    // Output folder equals the kit folder, and the map sends Cowb.wav to the Cowb slot, whose
    // output file Cowb.wav is that very sample.
    const Result<ImportedKit> over = ImportKit(f.kit, f.kit, force);
    ASSERT_FALSE(over);
    // Same entries before and after: the refusal comes before anything is written.
    EXPECT_EQ(test::Entries(f.kit), entries);
}

TEST(KitImport, AnH2drumkitArchiveGivesTheSameKitAsItsFolder) {
    HydrogenFixture f;
    const std::string archive = f.dir / "gm.h2drumkit";
    // A gzipped tar holding the "GM Kit" folder at its top level; the project is then named after
    // the archive, gm.ini, not after the kit.
    const std::string tar = "tar -czf '" + archive + "' -C '" + f.dir.path() + "' 'GM Kit'";
    ASSERT_EQ(std::system(tar.c_str()), 0);
    const Result<ImportedKit> fromFolder = ImportKit(f.kit, f.dir / "a", {});
    const Result<ImportedKit> fromArchive = ImportKit(archive, f.dir / "b", {});
    ASSERT_TRUE(fromFolder) << fromFolder.error();
    ASSERT_TRUE(fromArchive) << fromArchive.error();
    EXPECT_EQ(test::Entries(f.dir / "b"),
              (std::vector<std::string>{"BD1.wav", "Cowb.wav", "SD1.wav", "gm.ini"}));
    for (const char* file : {"BD1.wav", "SD1.wav", "Cowb.wav"}) {
        EXPECT_EQ(ReadBytes(f.dir / "a/" + file), ReadBytes(f.dir / "b/" + file)) << file;
    }
}

TEST(KitImport, ASamplePackFolderIsMappedByItsFileAndFolderNames) {
    TempDir dir;
    const std::string pack = dir / "pack";
    // The kick under .hidden must not be taken: BD1 and BD2 go to the two kicks in Kicks.
    for (const char* folder : {"", "/Kicks", "/Snares", "/.hidden"})
        test::MakeFolder(pack + folder);
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    WriteTone(pack + "/Kicks/01.wav", wav, 44100, 1, 50, 0.5, 0.2);
    WriteTone(pack + "/Kicks/02.wav", wav, 44100, 1, 60, 0.5, 0.2);
    WriteTone(pack + "/Snares/Snare Tight.wav", wav, 44100, 1, 200, 0.5, 0.2);
    WriteTone(pack + "/808 OH.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, 6000, 0.5, 0.3);
    WriteTone(pack + "/.hidden/kick.wav", wav, 44100, 1, 50, 0.5, 0.2);
    WriteTone(pack + "/Gong.wav", wav, 44100, 1, 100, 0.5, 0.2);
    // No sound at all: passed over, so the next kick takes BD1.
    WriteText(pack + "/Kicks/00 broken.wav", "RIFF, but no sound");
    WriteText(pack + "/readme.txt", "not a sound");
    const Result<ImportedKit> kit = ImportKit(pack, dir / "out", {});
    ASSERT_TRUE(kit) << kit.error();
    auto slots = ByKey(*kit);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots.at("BD1")->file, "Kicks/01.wav");
    EXPECT_EQ(slots.at("BD2")->file, "Kicks/02.wav");
    EXPECT_EQ(slots.at("SD1")->file, "Snares/Snare Tight.wav");
    // Only the file name marks this as an open hat; it lies in the pack's top folder, not a named
    // subfolder.
    EXPECT_EQ(slots.at("HHOP")->file, "808 OH.aiff");
    ASSERT_EQ(kit->leftOut.size(), 2u);
    // Gong matches no slot by name and is left out with its reason; left-out entries are named by
    // relative path without extension.
    EXPECT_EQ(kit->leftOut[0].first, "Gong");
    EXPECT_EQ(kit->leftOut[1].first, "Kicks/00 broken");
    EXPECT_EQ(kit->leftOut[1].second, "its sound cannot be read: Kicks/00 broken.wav");
    EXPECT_TRUE(test::Exists(dir / "out/pack.ini"));
}

TEST(KitImport, AnSfzKitTakesItsLoudestLayersAndAMapFilePlacesSoundsFirst) {
    TempDir dir;
    test::MakeFolder(dir / "sfz");
    test::MakeFolder(dir / "sfz/samples");
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    for (const char* name : {"kick_p", "kick_f", "snare", "clap"}) {
        WriteTone(dir / "sfz/samples/" + name + ".wav", wav, 44100, 1, 100, 0.5, 0.1);
    }
    // Exercises #define substitution, default_path, a key inherited from <group>, and velocity
    // layers where kick_f (lovel=81) is the loudest.
    WriteText(dir / "sfz/kit.sfz",
              "#define $KICK 36\n<control> default_path=samples/\n"
              "<group> key=$KICK\n<region> sample=kick_p.wav hivel=80\n"
              "<region> sample=kick_f.wav lovel=81\n"
              "<group> key=38 <region> sample=snare.wav\n"
              "<group> <region> sample=clap.wav key=72\n");
    // Lines of the form "slot = sample name", with # comments; "clap" matches samples/clap.wav
    // without its extension or folder.
    WriteText(dir / "kit.map", "# the clap is on a note no slot has\nClps = clap\n");
    KitImportOptions options;
    options.mapFile = dir / "kit.map";
    const Result<ImportedKit> kit = ImportKit(dir / "sfz/kit.sfz", dir / "out", options);
    ASSERT_TRUE(kit) << kit.error();
    auto slots = ByKey(*kit);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots.at("BD1")->file, "samples/kick_f.wav");
    EXPECT_EQ(slots.at("SD1")->file, "samples/snare.wav");
    EXPECT_EQ(slots.at("Clps")->file, "samples/clap.wav");
    // A slot placed by the map says so; note-matched slots give "note N" instead.
    EXPECT_EQ(slots.at("Clps")->basis, "map");
    EXPECT_TRUE(test::Exists(dir / "out/kit.ini"));

    // The first line is valid, the second names a slot that does not exist: the whole import fails
    // before anything is written.
    WriteText(dir / "bad.map", "BD1 = kick_f\nTomX = clap\n");
    options.mapFile = dir / "bad.map";
    const Result<ImportedKit> refused = ImportKit(dir / "sfz/kit.sfz", dir / "out2", options);
    ASSERT_FALSE(refused);
    // The message names the map file and line number and points to the slots command.
    EXPECT_EQ(refused.error(),
              dir / "bad.map" + ", line 2: 'TomX' is no slot (see 'brevik-cli slots')");
    EXPECT_FALSE(test::Exists(dir / "out2"));
}

}  // namespace
}  // namespace brevik

/*
 * Tests reading drum kits from drumkit.xml text, from a kit folder on disk, and from a packed
 * .h2drumkit tar archive. ParseDrumkitXml turns XML into a KitSource. It accepts layers either
 * inside an instrumentComponent or directly in the instrument, turns each layer's 0-1 min/max into
 * MIDI velocities, and drops sample-less instruments with a note. ReadHydrogenKit also checks
 * every sample path against the kit's folder. ReadHydrogenArchive unpacks into a private folder
 * under TMPDIR that lasts only as long as the returned kit, and it refuses entries that could
 * write elsewhere.
 */
#include "core/project/kit_source_hydrogen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/io/file_system.h"
#include "core/project/kit_source_folder.h"
#include "support/fixtures.h"
#include "support/tar_bytes.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TarEntry;
using test::TempDir;
using test::WriteText;

// The id is always 0 and the layers text is pasted in raw, so "" makes an instrument without a
// layer.
std::string Instrument(std::string name, int note, std::string layers) {
    return "<instrument><id>0</id><name>" + name + "</name><midiOutNote>" + std::to_string(note) +
           "</midiOutNote>" + layers + "</instrument>";
}

// min and max are fractions of full velocity; the defaults 0 and 1 cover the whole range.
std::string Layer(std::string file, double min = 0, double max = 1) {
    return "<layer><filename>" + file + "</filename><min>" + std::to_string(min) + "</min><max>" +
           std::to_string(max) + "</max><gain>1</gain></layer>";
}

// The root is drumkit_info with kit name "Test Kit", and the instruments are placed in its
// instrumentList.
std::string Drumkit(std::string instruments) {
    return "<?xml version='1.0' encoding='UTF-8'?>\n<drumkit_info xmlns=\"http://www.hydrogen-"
           "music.org/drumkit\"><name>Test Kit</name><author>me</author><instrumentList>" +
           instruments + "</instrumentList></drumkit_info>\n";
}

TEST(HydrogenKit, InstrumentsNotesAndLayersOfBothLayouts) {
    // The kick's layers split at 0.5, which becomes velocity 64 on both sides. Note 300 is outside
    // MIDI, so the instrument keeps no note, and its -1 and 7 are clamped to 0 and 127. "Empty"
    // has no layer, so three of four instruments remain.
    const std::string xml = Drumkit(
        // Hydrogen 1.x: layers in a component.
        Instrument("Kick", 36,
                   "<instrumentComponent><component_id>0</component_id>" +
                       Layer("kick_soft.wav", 0, 0.5) + Layer("kick_hard.flac", 0.5, 1) +
                       "</instrumentComponent>") +
        // Hydrogen 0.9: layers in the instrument.
        Instrument("Snare", 38, Layer("snare.wav")) + Instrument("Empty", 40, "") +
        Instrument("Odd note", 300, Layer("odd.wav", -1, 7)));
    const Result<KitSource> kit = ParseDrumkitXml(xml, "kit/drumkit.xml");
    ASSERT_TRUE(kit) << kit.error();
    EXPECT_EQ(kit->name, "Test Kit");
    ASSERT_EQ(kit->instruments.size(), 3u);
    const KitInstrument& kick = kit->instruments[0];
    EXPECT_EQ(kick.name, "Kick");
    EXPECT_EQ(kick.note, 36);
    ASSERT_EQ(kick.layers.size(), 2u);
    EXPECT_EQ(kick.layers[1].file, "kick_hard.flac");
    EXPECT_EQ(kick.layers[0].highVelocity, 64);
    EXPECT_EQ(kick.layers[1].lowVelocity, 64);
    EXPECT_EQ(kick.layers[1].highVelocity, 127);
    EXPECT_EQ(kit->instruments[1].layers[0].file, "snare.wav");
    const KitInstrument& odd = kit->instruments[2];
    EXPECT_FALSE(odd.note);  // no MIDI note: placed by its name
    EXPECT_EQ(odd.layers[0].lowVelocity, 0);
    EXPECT_EQ(odd.layers[0].highVelocity, 127);
    ASSERT_EQ(kit->notes.size(), 1u);
    EXPECT_EQ(kit->notes[0], "kit/drumkit.xml: instrument Empty has no sample");
}

TEST(HydrogenKit, AFileThatIsNoDrumkitSaysWhatItIs) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Only a prefix is compared because the parser's own message follows "is not XML: ". Unclosed
    // or empty text is not XML, a foreign root is named, and a kit whose only instrument lacks a
    // sample is refused.
    const Case cases[] = {
        {"this is not XML at all", "kit/drumkit.xml is not XML: "},
        {"<drumkit_info><name>x</name>", "kit/drumkit.xml is not XML: "},
        {"", "kit/drumkit.xml is not XML: "},
        {"<song><name>x</name></song>",
         "kit/drumkit.xml is no Hydrogen drumkit (no <drumkit_info>)"},
        {Drumkit(Instrument("Kick", 36, "")),
         "kit/drumkit.xml has no instrument with a sample: no kit"},
    };
    for (const Case& c : cases) {
        const Result<KitSource> kit = ParseDrumkitXml(c.text, "kit/drumkit.xml");
        ASSERT_FALSE(kit) << c.text;
        // The error's prefix is compared because the parser's own detail follows it.
        EXPECT_EQ(kit.error().substr(0, c.error.size()), c.error) << c.text;
    }
}

// A kit names its samples; each must lie below its folder, and a link that leads out counts as
// outside.
TEST(HydrogenKit, ASamplePathOutOfTheKitsFolderIsRefusedNamed) {
    TempDir dir;
    test::MakeFolder(dir / "kit");
    test::MakeFolder(dir / "kit/sub");
    WriteText(dir / "outside.wav", "secret");
    // link.wav points at a file beside the kit folder, and "up" points at the temporary root that
    // holds the kit, so both stay inside by name but lead out when resolved.
    ASSERT_EQ(::symlink((dir / "outside.wav").c_str(), (dir / "kit/link.wav").c_str()), 0);
    ASSERT_EQ(::symlink((dir.path()).c_str(), (dir / "kit/up").c_str()), 0);
    struct Case {
        std::string sample;
        std::string error;
    };
    // Absolute paths and drive-letter paths count as outside. A '..' is refused with either
    // separator before anything is resolved, and links are resolved and refused when their target
    // lies outside.
    const Case cases[] = {
        {dir / "outside.wav", ": sample " + (dir / "outside.wav") + " is outside the kit's folder"},
        {"../outside.wav", ": sample ../outside.wav goes through '..'"},
        {"sub/../../outside.wav", ": sample sub/../../outside.wav goes through '..'"},
        {"sub\\..\\..\\outside.wav", ": sample sub\\..\\..\\outside.wav goes through '..'"},
        {"C:\\samples\\kick.wav", ": sample C:\\samples\\kick.wav is outside the kit's folder"},
        {"link.wav", ": sample link.wav leads outside the kit's folder"},
        {"up/outside.wav", ": sample up/outside.wav leads outside the kit's folder"},
    };
    for (const Case& c : cases) {
        WriteText(dir / "kit/drumkit.xml", Drumkit(Instrument("Kick", 36, Layer(c.sample))));
        const Result<KitSource> kit = ReadHydrogenKit(dir / "kit/drumkit.xml");
        ASSERT_FALSE(kit) << c.sample;
        // Each refusal reads as the XML's path, then the case's message, then ": refused".
        EXPECT_EQ(kit.error(), dir / "kit/drumkit.xml" + c.error + ": refused") << c.sample;
    }
    // A sample the kit names that is not there is no refusal: the kit is read, the layer marked.
    WriteText(dir / "kit/drumkit.xml", Drumkit(Instrument("Kick", 36, Layer("sub/kick.wav"))));
    const Result<KitSource> kit = ReadHydrogenKit(dir / "kit/drumkit.xml");
    ASSERT_TRUE(kit) << kit.error();
    EXPECT_FALSE(kit->instruments[0].layers[0].present);
    // A folder kit is named after its folder, not after the <name> in the XML.
    EXPECT_EQ(kit->name, "kit");
}

TEST(HydrogenArchive, AnArchiveIsUnpackedPrivatelyAndTakenAwayWithTheKit) {
    TempDir dir;
    const std::string archive = dir / "Rock.h2drumkit";
    // The archive holds a directory entry (type '5') and an entry written as "./Rock/k.wav", which
    // must still land beside Rock's drumkit.xml.
    test::WriteBytes(
        archive,
        test::TarBytes({{"Rock/", "", '5'},
                        {"Rock/drumkit.xml", Drumkit(Instrument("Kick", 36, Layer("k.wav")))},
                        {"./Rock/k.wav", "RIFF"}}));
    // The temporary folder of the test's own, with what a killed run left there.
    TempDir tmp;
    // TMPDIR is saved so it can be restored, or unset, after the read is pointed at this test's
    // own folder.
    const char* was = std::getenv("TMPDIR");
    const std::string before = was ? was : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    // A stale folder named like the reader's scratch folders is expected to be removed by the
    // read, while an unrelated file stays.
    test::MakeFolder(tmp / ".h2drumkit.brevik-tmp-abcdefghij");
    WriteText(tmp / ".h2drumkit.brevik-tmp-abcdefghij/k.wav", "left by a killed run");
    WriteText(tmp / "someone else's.wav", "kept");
    std::string unpacked;
    {
        const Result<KitSource> kit = ReadHydrogenArchive(archive);
        ASSERT_TRUE(kit) << kit.error();
        EXPECT_EQ(kit->name, "Rock");
        const KitLayer& layer = kit->instruments.at(0).layers.at(0);
        EXPECT_TRUE(layer.present);
        EXPECT_EQ(test::ReadText(layer.path), "RIFF");
        unpacked = layer.path;
        // rfind with position 0 tests whether the string starts with the given prefix.
        EXPECT_EQ(unpacked.rfind(tmp / ".h2drumkit.brevik-tmp-", 0), 0u) << unpacked;
        // The two entries are the new scratch folder and the unrelated file.
        EXPECT_EQ(tmp.Entries().size(), 2u);  // the stale folder went, the other file stayed
        EXPECT_TRUE(test::Exists(tmp / "someone else's.wav"));
    }
    EXPECT_FALSE(test::Exists(unpacked));
    EXPECT_EQ(tmp.Entries(), (std::vector<std::string>{"someone else's.wav"}));
    if (was) {
        ::setenv("TMPDIR", before.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

TEST(HydrogenArchive, EntriesThatCouldReachOutAreRefusedAndNothingLandsOutside) {
    TempDir dir;
    const std::string escaped = dir / "escaped.wav";
    const std::string xml = Drumkit(Instrument("Kick", 36, Layer("k.wav")));
    struct Case {
        TarEntry entry;
        std::string error;
    };
    // The cases cover an absolute name, '..' at the start and in the middle, a symbolic link (type
    // '2'), a hard link (type '1') and a device (type '3'). Each must be refused without
    // escaped.wav ever being written.
    const Case cases[] = {
        {{escaped, "x"}, "entry " + escaped + " has an absolute path"},
        {{"../escaped.wav", "x"}, "entry ../escaped.wav goes through '..'"},
        {{"kit/../../escaped.wav", "x"}, "entry kit/../../escaped.wav goes through '..'"},
        {{"kit/k.wav", "", '2', escaped}, "entry kit/k.wav is a link or a device, not a file"},
        {{"kit/k.wav", "", '1', "kit/drumkit.xml"},
         "entry kit/k.wav is a link or a device, not a file"},
        {{"kit/null", "", '3'}, "entry kit/null is a link or a device, not a file"},
    };
    for (const Case& c : cases) {
        const std::string archive = dir / "bad.h2drumkit";
        test::WriteBytes(archive, test::TarBytes({{"kit/drumkit.xml", xml}, c.entry}));
        const Result<KitSource> kit = ReadHydrogenArchive(archive);
        ASSERT_FALSE(kit) << c.entry.name;
        EXPECT_EQ(kit.error(), archive + ": " + c.error + ": refused") << c.entry.name;
        EXPECT_FALSE(test::Exists(escaped)) << c.entry.name;
    }
    // A file that is no tar archive fails with "cannot read" and the path, followed by the
    // reader's own detail.
    test::WriteText(dir / "not.h2drumkit", "plain text, no archive");
    const Result<KitSource> text = ReadHydrogenArchive(dir / "not.h2drumkit");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().rfind("cannot read " + (dir / "not.h2drumkit") + ": ", 0), 0u)
        << text.error();
    // A drumkit.xml in the archive that is not XML is named through the archive.
    test::WriteBytes(dir / "x.h2drumkit", test::TarBytes({{"kit/drumkit.xml", "no xml"}}));
    const Result<KitSource> notXml = ReadHydrogenArchive(dir / "x.h2drumkit");
    ASSERT_FALSE(notXml);
    EXPECT_EQ(notXml.error().rfind(dir / "x.h2drumkit/drumkit.xml is not XML", 0), 0u)
        << notXml.error();
}

}  // namespace
}  // namespace brevik

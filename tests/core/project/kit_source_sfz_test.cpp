/*
 * Tests reading SFZ kits. ParseSfzText turns SFZ text into a KitSource. It gathers regions into
 * instruments by key, lets global, master and group opcodes reach later regions with a region's
 * own values winning, and refuses texts that grow too large or break the syntax. SfzNote reads a
 * key written as a number or a note name. ReadSfzKit reads a file and resolves each sample below
 * the file's folder, marking missing ones instead of failing. Shown flattens an instrument to a
 * string so that each case compares a list of lines.
 */
#include "core/project/kit_source_sfz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;
using test::WriteText;

// An instrument as "name@note: file lo-hi, file lo-hi".
std::string Shown(const KitInstrument& instrument) {
    // An instrument without a note shows "-" after the '@'.
    std::string text = instrument.name + "@" +
                       (instrument.note ? std::to_string(*instrument.note) : std::string("-")) +
                       ":";
    for (const KitLayer& layer : instrument.layers) {
        text += " " + layer.file + " " + std::to_string(layer.lowVelocity) + "-" +
                std::to_string(layer.highVelocity) + ",";
    }
    // Drops the last comma; each instrument the parser returns has at least one layer.
    text.pop_back();
    return text;
}

TEST(SfzKit, RegionsBecomeInstrumentsByKeyWithTheirVelocityLayers) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> instruments;
    };
    // With c4 = 60, f#2 is 42, D2 is 38 and eb2 is 39. Velocity ranges default to 1-127, and
    // layers keep their region order. Without a label, an instrument is named after its loudest
    // layer's file without extension. Regions without a key are grouped by sample name in any
    // case. Generated sounds such as *sine are skipped.
    const Case cases[] = {
        {"key as a number", "<region> sample=kick.wav key=36", {"kick@36: kick.wav 1-127"}},
        {"key as a note name, middle C c4 = 60",
         "<region>sample=hat.wav key=f#2\n<region> sample=sn.wav key=D2 <region> sample=x.wav "
         "key=eb2",
         {"hat@42: hat.wav 1-127", "sn@38: sn.wav 1-127", "x@39: x.wav 1-127"}},
        {"a group's opcodes reach its regions, layers by velocity",
         "<group> key=38 group_label=Snare\n"
         "<region> sample=s_soft.wav lovel=1 hivel=64\n"
         "<region> sample=s_hard.wav lovel=65 hivel=127\n"
         "<group> key=36\n<region> sample=k.wav",
         {"Snare@38: s_soft.wav 1-64, s_hard.wav 65-127", "k@36: k.wav 1-127"}},
        {"without a label, named after the loudest layer",
         "<region> key=40 sample=e_hard.wav lovel=100 <region> key=40 sample=e_soft.wav hivel=99",
         {"e_hard@40: e_hard.wav 100-127, e_soft.wav 1-99"}},
        {"a sample name with spaces runs to the next opcode",
         "<region> sample=Kick Hard 01.wav lovel=100 key=36",
         {"Kick Hard 01@36: Kick Hard 01.wav 100-127"}},
        {"#define and default_path",
         "#define $KICK 36\n#define $DIR drums\\\n<control> default_path=$DIR\n"
         "<region> sample=kick.wav key=$KICK",
         {"kick@36: drums\\kick.wav 1-127"}},
        {"comments of both kinds",
         "// a kit\n<region> /* the rim\n spans lines */ sample=rim.wav key=37 // side stick\n",
         {"rim@37: rim.wav 1-127"}},
        {"a global's and a master's opcodes, a region's own win",
         "<global> hivel=100 <master> lokey=40 hikey=40 <region> sample=a.wav "
         "<region> sample=b.wav key=41 hivel=127",
         {"a@40: a.wav 1-100", "b@41: b.wav 1-127"}},
        {"a key range plays at its key centre",
         "<region> sample=tom.wav lokey=45 hikey=50 pitch_keycenter=47",
         {"tom@47: tom.wav 1-127"}},
        {"no key: an instrument per sample, named by it",
         "<region> sample=Snare.wav <region> sample=snare.wav lovel=90 <region> sample=Clap.wav",
         {"snare@-: Snare.wav 1-127, snare.wav 90-127", "Clap@-: Clap.wav 1-127"}},
        {"labels name the instrument; generated sounds are no samples",
         "<region> sample=*sine key=60 <region> region_label=Cowbell sample=cb.wav key=56",
         {"Cowbell@56: cb.wav 1-127"}},
        {"headers Brevik has no use for pass by",
         "<curve> v000=0 v127=1 <effect> type=reverb <region> sample=c.wav key=49",
         {"c@49: c.wav 1-127"}},
    };
    for (const Case& c : cases) {
        const Result<KitSource> kit = ParseSfzText(c.text, "kit.sfz");
        ASSERT_TRUE(kit) << c.name << ": " << kit.error();
        std::vector<std::string> shown;
        for (const KitInstrument& instrument : kit->instruments) shown.push_back(Shown(instrument));
        EXPECT_EQ(shown, c.instruments) << c.name;
    }
}

TEST(SfzKit, NotesAsSfzWritesThem) {
    struct Case {
        std::string text;
        std::optional<int> note;
    };
    // Notes must lie in 0..127 with c-1 = 0 and g9 = 127. An octave is required, 'h' is no note
    // name, and trailing characters or a second digit of octave are refused.
    const Case cases[] = {
        {"60", 60},  {"c4", 60},  {"C4", 60},           {"c#4", 61},          {"db4", 61},
        {"c-1", 0},  {"g9", 127}, {"b3", 59},           {"bb3", 58},          {"128", std::nullopt},
        {"h4", {}},  {"c", {}},   {"-3", std::nullopt}, {"c#", std::nullopt}, {"", std::nullopt},
        {"a10", {}}, {"c4x", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SfzNote(c.text), c.note) << c.text;
}

TEST(SfzKit, AnIncludeIsNamedAsPassedOver) {
    const Result<KitSource> kit =
        ParseSfzText("#include \"more.sfz\"\n<region> sample=k.wav key=36\n", "kit.sfz");
    ASSERT_TRUE(kit) << kit.error();
    ASSERT_EQ(kit->notes.size(), 1u);
    // An #include does not fail the read; it is reported in notes with its line, and the rest of
    // the file is still read.
    EXPECT_EQ(kit->notes[0], "kit.sfz, line 1: #include is not followed; its regions are left out");
}

TEST(SfzKit, TextsThatAreNoKitAreRefusedNamingFileAndLine) {
    // 10,000 regions exceed the 8192 cap.
    std::string huge;
    for (int i = 0; i < 10000; ++i)
        huge += "<region> sample=s" + std::to_string(i) + ".wav key=36\n";
    std::string doubling = "#define $A xxxxxxxxxxxxxxxx\n";
    // $A has 16 characters and each of the 25 defines $B..$Z doubles the one before, so $Z would
    // reach 16 × 2^25 bytes, 512 MiB, far beyond the 4 MiB cap.
    for (char c = 'B'; c <= 'Z'; ++c) {
        doubling += std::string("#define $") + c + " $" + char(c - 1) + "$" + char(c - 1) + "\n";
    }
    doubling += "<region> sample=$Z.wav key=36\n";
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // Only each error's prefix is compared, since binary or long texts are echoed after it.
    const Case cases[] = {
        {"10,000 regions", huge, "kit.sfz has more than 8192 regions: refused"},
        {"#defines that double", doubling,
         "kit.sfz grows beyond 4 MiB through its #defines: refused"},
        {"a header without its end", "<region> sample=a.wav\n<group key=36",
         "kit.sfz, line 2: a header without its '>'"},
        {"words that are no opcode", "<region> sample=a.wav\nhello world",
         "kit.sfz, line 2: neither a header nor an opcode: hello world"},
        {"no region", "<control> default_path=x/\n", "kit.sfz has no region with a sample: no kit"},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "kit.sfz, line 1: neither a header nor an opcode: "},
        {"a #define without a $", "#define KICK 36\n",
         "kit.sfz, line 1: #define needs a $name and a value"},
    };
    for (const Case& c : cases) {
        const Result<KitSource> kit = ParseSfzText(c.text, "kit.sfz");
        ASSERT_FALSE(kit) << c.name;
        EXPECT_EQ(kit.error().substr(0, c.error.size()), c.error) << c.name;
    }
}

TEST(SfzKit, SamplesAreFoundBelowTheFileWithEitherSeparator) {
    TempDir dir;
    test::MakeFolder(dir / "kit");
    test::MakeFolder(dir / "kit/drums");
    // The kick exists but its contents are not read, and snare.wav is never written.
    WriteText(dir / "kit/drums/kick.wav", "not looked into here");
    // default_path ends in a backslash, yet the sample is found under drums/ on disk.
    WriteText(dir / "kit/my kit.sfz",
              "<control> default_path=drums\\\n<region> sample=kick.wav key=36\n"
              "<region> sample=snare.wav key=38\n");
    const Result<KitSource> kit = ReadSfzKit(dir / "kit/my kit.sfz");
    ASSERT_TRUE(kit) << kit.error();
    // The kit is named after the .sfz file's name without its extension.
    EXPECT_EQ(kit->name, "my kit");
    ASSERT_EQ(kit->instruments.size(), 2u);
    EXPECT_EQ(kit->instruments[0].layers[0].path, dir / "kit/drums/kick.wav");
    EXPECT_TRUE(kit->instruments[0].layers[0].present);
    EXPECT_FALSE(kit->instruments[1].layers[0].present);  // named in the table, not an error
}

}  // namespace
}  // namespace brevik

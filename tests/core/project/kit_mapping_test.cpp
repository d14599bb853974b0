/*
 * Tests how a drum kit's instruments are placed into slots. ParseKitMap reads "SLOT = instrument
 * name or file" lines into KitMapLine records. PreferredSlot picks a slot for one instrument from
 * its note and its name, and LoudestLayer picks its layer. MapKit combines these with any map
 * lines into a KitMapping of choices, instruments left out with a reason, and slots left empty.
 * Map lines are applied before notes and names, and an instrument the map places is not placed a
 * second time. The helpers build one-layer instruments and read a mapping back as slot key to
 * "instrument/file" text.
 */
#include "core/project/kit_mapping.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "core/eprom/slot_table.h"

namespace brevik {
namespace {

// What slot holds what, as "KEY" -> "instrument/file".
std::map<std::string, std::string> Placed(const KitSource& kit, const KitMapping& mapping) {
    // The result is keyed by each slot's table key, so a slot shows once; tests read it with at(),
    // which throws for a slot that holds nothing.
    std::map<std::string, std::string> placed;
    for (const KitChoice& choice : mapping.choices) {
        // choice.instrument and choice.layer are indices into this kit's vectors, so a mapping
        // must be read against the kit it was made from.
        const KitInstrument& instrument = kit.instruments[choice.instrument];
        placed[std::string(SlotTable[static_cast<std::size_t>(choice.slot)].Key)] =
            instrument.name + "/" + instrument.layers[choice.layer].file;
    }
    return placed;
}

// Builds an instrument with exactly one layer whose path is the file under "/kit/"; a missing
// seconds means the sound's length is unknown.
KitInstrument One(std::string name, std::optional<int> note, std::string file,
                  std::optional<double> seconds = std::nullopt) {
    KitLayer layer;
    layer.file = std::move(file);
    layer.path = "/kit/" + layer.file;
    layer.seconds = seconds;
    return {std::move(name), note, {layer}};
}

// Callers pass only non-negative slots; a negative slot would index before the table.
std::string Key(int slot) {
    return std::string(SlotTable[static_cast<std::size_t>(slot)].Key);
}

TEST(KitMap, MapFileLinesAreReadAndBadLinesNamedWithFileAndLine) {
    const Result<std::vector<KitMapLine>> good = ParseKitMap(
        "# my kit\n\nBD1 = Kick Hard   # the loud one\n  hhop=open hat.wav\nSD2 = snares/rim "
        "shot.flac\n",
        "my.map");
    ASSERT_TRUE(good) << good.error();
    ASSERT_EQ(good->size(), 3u);
    EXPECT_EQ(Key((*good)[0].slot), "BD1");
    EXPECT_EQ((*good)[0].what, "Kick Hard");
    EXPECT_EQ((*good)[0].line, 3);
    EXPECT_EQ(Key((*good)[1].slot), "HHOP");
    EXPECT_EQ((*good)[1].what, "open hat.wav");
    EXPECT_EQ((*good)[2].what, "snares/rim shot.flac");

    struct Case {
        std::string text;
        std::string error;
    };
    // Each error names the file and the 1-based line. A key given twice is found regardless of
    // case and also names its first line, and an empty key is still reported as ''.
    const Case bad[] = {
        {"BD1 = kick\nkick.wav\n",
         "my.map, line 2: not 'SLOT = instrument name or file': kick.wav"},
        {"XX9 = kick\n", "my.map, line 1: 'XX9' is no slot (see 'brevik-cli slots')"},
        {"\n\nSD1 =   \n", "my.map, line 3: no instrument or file after SD1 ="},
        {"SD1 = a\nsd1 = b\n", "my.map, line 2: SD1 is given twice (first on line 1)"},
        {"= kick\n", "my.map, line 1: '' is no slot (see 'brevik-cli slots')"},
    };
    for (const Case& c : bad) {
        const Result<std::vector<KitMapLine>> parsed = ParseKitMap(c.text, "my.map");
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

// Only the first kick has a note (36), yet all three are placed on the kick slots in kit order.
// The fourth is left out with every occupant of its kind named. Every other slot stays empty,
// SlotCount - 3 of them.
TEST(KitMap, ThreeKicksFillTheThreeKickSlotsAndAFourthIsLeftOutNamed) {
    KitSource kit;
    kit.instruments = {One("Kick", 36, "k1.wav", 0.1), One("Kick 2", std::nullopt, "k2.wav", 0.1),
                       One("Kick 3", std::nullopt, "k3.wav", 0.1),
                       One("Kick 4", std::nullopt, "k4.wav", 0.1)};
    const Result<KitMapping> mapping = MapKit(kit, {});
    ASSERT_TRUE(mapping) << mapping.error();
    const auto placed = Placed(kit, *mapping);
    EXPECT_EQ(placed.at("BD1"), "Kick/k1.wav");
    EXPECT_EQ(placed.at("BD2"), "Kick 2/k2.wav");
    EXPECT_EQ(placed.at("BD3"), "Kick 3/k3.wav");
    ASSERT_EQ(mapping->leftOut.size(), 1u);
    EXPECT_EQ(kit.instruments[mapping->leftOut[0].instrument].name, "Kick 4");
    EXPECT_EQ(mapping->leftOut[0].why,
              "no free slot of its kind (BD1 holds Kick, BD2 holds Kick 2, BD3 holds Kick 3)");
    EXPECT_EQ(mapping->emptySlots.size(), static_cast<std::size_t>(SlotCount - 3));
}

TEST(KitMap, OfTwoSoundsForASlotTheOneThatLosesLeastToItsLengthTakesIt) {
    // SD1 holds well under a second: the long snare would lose most of itself there.
    KitSource kit;
    kit.instruments = {One("Snare Long", 38, "long.wav", 3.0),
                       One("Snare Short", 38, "short.wav", 0.05)};
    const Result<KitMapping> mapping = MapKit(kit, {});
    ASSERT_TRUE(mapping) << mapping.error();
    const auto placed = Placed(kit, *mapping);
    EXPECT_EQ(placed.at("SD1"), "Snare Short/short.wav");
    EXPECT_EQ(placed.at("SD2"), "Snare Long/long.wav");  // the next of its kind
    EXPECT_GT(LostToSlot(FindSlot("SD1"), 3.0), 2.0);
    EXPECT_EQ(LostToSlot(FindSlot("SD1"), 0.05), 0.0);
}

TEST(KitMap, TheNoteLeadsUnlessTheNameNamesAnotherKind) {
    struct Case {
        std::string name;
        std::optional<int> note;
        std::string key;
        KitChoiceBasis basis;
    };
    const Case cases[] = {
        {"Perc 1", 47, "TomM", KitChoiceBasis::Note},    // a name that says nothing
        {"Snare Rim", 38, "SD1", KitChoiceBasis::Note},  // the same kind: the note's slot
        {"Open HH", 38, "HHOP", KitChoiceBasis::Name},   // Hydrogen's default note, a hat
        {"Kick", std::nullopt, "BD1", KitChoiceBasis::Name},
        {"Snare", 72, "SD1", KitChoiceBasis::Name},  // a note that leads nowhere
        {"Whistle", 72, "(none)", KitChoiceBasis::Name},
    };
    for (const Case& c : cases) {
        // basis starts at Map, which no case expects, so a PreferredSlot that never set it would
        // fail the check.
        KitChoiceBasis basis = KitChoiceBasis::Map;
        const int slot = PreferredSlot(One(c.name, c.note, "x.wav"), &basis);
        // PreferredSlot returns a negative slot when neither the note nor the name fits.
        EXPECT_EQ(slot < 0 ? "(none)" : Key(slot), c.key) << c.name;
        if (slot >= 0) {
            EXPECT_EQ(basis, c.basis) << c.name;
        }
    }
    // A folder kit's instrument without a telling name is placed by its file's name.
    KitInstrument unnamed = One("", std::nullopt, "Samples/808 OH.wav");
    EXPECT_EQ(Key(PreferredSlot(unnamed)), "HHOP");
}

TEST(KitMap, TheLayerNearestFullVelocityIsTakenAmongThosePresent) {
    KitInstrument snare{"Snare", 38, {}};
    // Layer 1 (96-127) is the hardest but absent, and layer 3 (90-120) has the highest top among
    // the present layers.
    for (auto [lo, hi, file, present] :
         {std::tuple{0, 40, "soft.wav", true}, std::tuple{96, 127, "hard.wav", false},
          std::tuple{41, 95, "mid.wav", true}, std::tuple{90, 120, "accent.wav", true}}) {
        KitLayer layer;
        layer.file = file;
        layer.lowVelocity = lo;
        layer.highVelocity = hi;
        layer.present = present;
        snare.layers.push_back(layer);
    }
    // The hardest layer is missing: the next hardest is taken, not the first.
    EXPECT_EQ(LoudestLayer(snare), 3u);
    snare.layers[1].present = true;
    // LoudestLayer returns an empty optional once no layer is present.
    EXPECT_EQ(LoudestLayer(snare), 1u);
    for (KitLayer& layer : snare.layers) layer.present = false;
    EXPECT_FALSE(LoudestLayer(snare));

    // The snare, with every layer absent, is left out naming its first layer's file, and the
    // vibraslap fits no slot. leftOut follows kit order and nothing is chosen.
    KitSource kit;
    kit.instruments = {snare, One("Vibraslap", 58, "vs.wav")};
    const Result<KitMapping> mapping = MapKit(kit, {});
    ASSERT_TRUE(mapping);
    EXPECT_TRUE(mapping->choices.empty());
    ASSERT_EQ(mapping->leftOut.size(), 2u);
    EXPECT_EQ(mapping->leftOut[0].why, "its sound is missing: soft.wav");
    EXPECT_EQ(mapping->leftOut[1].why,
              "neither its note nor its name leads to a slot (use --map to place it)");
}

TEST(KitMap, MapLinesPlaceByNameOrFileBeforeNotesAndNames) {
    KitSource kit;
    KitInstrument kick{"Kick", 36, {}};
    for (const char* file : {"kick/soft.wav", "kick/hard.wav"}) {
        KitLayer layer;
        layer.file = file;
        kick.layers.push_back(layer);
    }
    // The first layer's top velocity is lowered so that the second counts as loudest; the map's
    // BD3 line still picks the first layer by its file name.
    kick.layers[0].highVelocity = 60;
    kit.instruments = {kick, One("Vibraslap", 58, "vibraslap.wav"), One("Snare", 38, "sn.wav")};
    const Result<std::vector<KitMapLine>> map = ParseKitMap(
        "Cowb = vibraslap\n"  // an instrument by name, any case
        "BD3 = soft.wav\n"    // a file by its name alone: that layer, not the loudest
        "SD2 = Snare\n",      // keeps SD1, its note's slot, empty
        "kit.map");
    ASSERT_TRUE(map);
    // The map's file name is passed so that errors can name it.
    const Result<KitMapping> mapping = MapKit(kit, *map, "kit.map");
    ASSERT_TRUE(mapping) << mapping.error();
    const auto placed = Placed(kit, *mapping);
    EXPECT_EQ(placed.at("Cowb"), "Vibraslap/vibraslap.wav");
    EXPECT_EQ(placed.at("BD3"), "Kick/kick/soft.wav");
    EXPECT_EQ(placed.at("SD2"), "Snare/sn.wav");
    EXPECT_EQ(placed.count("SD1"), 0u);
    EXPECT_EQ(placed.count("BD1"), 0u);  // the kick is placed once, where the map put it
    EXPECT_TRUE(mapping->leftOut.empty());

    const Result<std::vector<KitMapLine>> wrong = ParseKitMap("# x\nBD1 = Gong\n", "kit.map");
    ASSERT_TRUE(wrong);
    const Result<KitMapping> refused = MapKit(kit, *wrong, "kit.map");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), "kit.map, line 2: the kit has no instrument or file 'Gong'");
}

}  // namespace
}  // namespace brevik

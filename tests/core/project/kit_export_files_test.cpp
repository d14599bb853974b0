#include "core/project/kit_export_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "core/eprom/drum_notes.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_info.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_table.h"
#include "core/io/path_text.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// The samples of a WAV file as our writer writes it: the canonical 44-byte header, then data.
std::vector<std::int16_t> WavSamples(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    EXPECT_GE(bytes.size(), 44u) << path;
    if (bytes.size() < 44) return {};
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data") << path;
    EXPECT_EQ(test::Le32(bytes, 24), 31250u) << path;  // the machine's rate
    EXPECT_EQ(test::Le16(bytes, 22), 1u) << path;      // mono
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return samples;
}

// A kit with sounds in some slots only, among them both hats, each sound its own shape, length
// and level so a file played for the wrong slot shows.
struct KitImage {
    std::vector<std::uint8_t> image;
    std::vector<int> filled;
};
KitImage MakeKitImage(const TempDir& dir, std::vector<std::string> keys = {
                                              "BD1", "SD2", "HHCL", "HHOP", "Cowb", "Chna"}) {
    SlotTexts texts;
    KitImage kit;
    int n = 0;
    for (const std::string& key : keys) {
        const int slot = FindSlot(key);
        test::WavFixture wav;
        const std::size_t length = 900 + 400 * static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < length; ++i) {
            const double decay = std::exp(-static_cast<double>(i) / (200.0 + 50 * n));
            wav.samples.push_back(static_cast<std::int16_t>(
                (28000 - 3000 * n) * decay * std::cos(0.05 * (n + 1) * static_cast<double>(i))));
        }
        const std::string path = dir / (key + "_in.wav");
        test::WriteWav(path, wav);
        texts[static_cast<std::size_t>(slot)] = path;
        kit.filled.push_back(slot);
        ++n;
    }
    kit.image = BuildImageFromFiles(texts, "", nullptr);
    return kit;
}

// "key=36" in "<region> sample=BD1.wav key=36 ...": the value of each opcode of a line.
std::map<std::string, std::string> Opcodes(const std::string& line) {
    std::map<std::string, std::string> opcodes;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        if (eq != std::string::npos) opcodes[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return opcodes;
}

// Every region of the SFZ names an existing file that holds exactly what the machine plays for
// its slot, keyed to the slot's note, one-shot; every filled slot has one, no empty slot does;
// the hats choke each other and every other sound only itself.
TEST(KitExport, SfzNamesEverySlotsSoundWithItsNote) {
    TempDir dir;
    const KitImage kit = MakeKitImage(dir);
    test::WriteBytes(dir / "kit.bin", kit.image);
    KitExportOptions options;
    options.format = KitFormat::Sfz;
    const auto kits = ExportImageKit(dir / "kit.bin", dir / "SfzKit", options);
    ASSERT_TRUE(kits) << kits.error();
    ASSERT_EQ(kits->size(), 1u);
    EXPECT_EQ((*kits)[0].name, "SfzKit");
    EXPECT_EQ((*kits)[0].textPath, dir / "SfzKit/SfzKit.sfz");
    EXPECT_EQ((*kits)[0].emptySlots.size(), SlotCount - kit.filled.size());

    const KitSounds sounds = KitSoundsOfImage(kit.image);
    std::map<int, std::map<std::string, std::string>> regions;  // by slot
    std::istringstream lines(test::ReadText(dir / "SfzKit/SfzKit.sfz"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("//") || line.empty()) continue;
        ASSERT_TRUE(line.starts_with("<region>")) << line;
        const auto opcodes = Opcodes(line);
        ASSERT_TRUE(opcodes.count("sample") && opcodes.count("key")) << line;
        const int slot = SlotOfDrumNote(std::stoi(opcodes.at("key")));
        ASSERT_GE(slot, 0) << line;
        EXPECT_EQ(std::stoi(opcodes.at("key")), DrumNoteOfSlot(slot)) << line;
        EXPECT_EQ(opcodes.at("loop_mode"), "one_shot") << line;
        EXPECT_EQ(WavSamples(dir / ("SfzKit/" + opcodes.at("sample"))),
                  sounds[static_cast<std::size_t>(slot)])
            << line;
        EXPECT_TRUE(regions.emplace(slot, opcodes).second) << "two regions for " << line;
    }
    std::vector<int> regionSlots;
    for (const auto& [slot, opcodes] : regions) regionSlots.push_back(slot);
    std::vector<int> filled = kit.filled;
    std::sort(filled.begin(), filled.end());
    EXPECT_EQ(regionSlots, filled);

    const auto& closed = regions.at(FindSlot("HHCL"));
    const auto& open = regions.at(FindSlot("HHOP"));
    EXPECT_EQ(closed.at("group"), open.at("group"));
    EXPECT_EQ(closed.at("off_by"), open.at("group"));
    EXPECT_EQ(open.at("off_by"), closed.at("group"));
    for (const auto& [slot, opcodes] : regions) {
        EXPECT_EQ(opcodes.at("off_by"), opcodes.at("group")) << SlotTable[slot].Key;
        if (slot == FindSlot("HHCL") || slot == FindSlot("HHOP")) continue;
        for (const auto& [other, o] : regions) {
            if (other != slot) {
                EXPECT_NE(o.at("group"), opcodes.at("group"));
            }
        }
    }
}

// A small check that XML is well formed: every tag closed in order, every & an entity XML
// knows, nothing but text and tags outside the declaration.
bool WellFormedXml(const std::string& xml, std::string& why) {
    std::vector<std::string> open;
    std::size_t i = xml.starts_with("<?xml") ? xml.find("?>") + 2 : 0;
    while (i < xml.size()) {
        if (xml[i] == '&') {
            const std::size_t end = xml.find(';', i);
            const std::string entity = xml.substr(i, end == std::string::npos ? 8 : end - i + 1);
            if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" &&
                entity != "&apos;") {
                why = "entity " + entity;
                return false;
            }
            i = end + 1;
        } else if (xml[i] == '<') {
            const std::size_t end = xml.find('>', i);
            if (end == std::string::npos) return why = "tag without end", false;
            std::string tag = xml.substr(i + 1, end - i - 1);
            if (tag.find('<') != std::string::npos) return why = "< in tag " + tag, false;
            if (tag.starts_with("/")) {
                if (open.empty() || open.back() != tag.substr(1)) return why = "</" + tag, false;
                open.pop_back();
            } else if (!tag.ends_with("/")) {
                open.push_back(tag.substr(0, tag.find(' ')));
            }
            i = end + 1;
        } else {
            if (xml[i] == '>') return why = "stray >", false;
            if (open.empty() && !std::isspace(static_cast<unsigned char>(xml[i]))) {
                return why = "text outside the root", false;
            }
            ++i;
        }
    }
    if (!open.empty()) why = "<" + open.back() + "> not closed";
    return open.empty();
}

// The text between <tag> and </tag> from `from` on, and where it ends; "" when there is none.
std::string Element(const std::string& xml, const std::string& tag, std::size_t& from) {
    const std::size_t start = xml.find("<" + tag + ">", from);
    if (start == std::string::npos) return from = std::string::npos, "";
    const std::size_t text = start + tag.size() + 2;
    const std::size_t end = xml.find("</" + tag + ">", text);
    from = end;
    return xml.substr(text, end - text);
}

// drumkit.xml: well formed, named after its folder (escaped), one instrument per filled slot
// with its file (what the machine plays), its note and, for the hats, one mute group.
TEST(KitExport, HydrogenDrumkitHasEveryFilledSlotWithItsFile) {
    TempDir dir;
    const KitImage kit = MakeKitImage(dir);
    test::WriteBytes(dir / "kit.bin", kit.image);
    KitExportOptions options;
    options.format = KitFormat::Hydrogen;
    // A name as folders may have it (< > and " are for the escaping's own test: Windows
    // refuses them in file names).
    const std::string folder = dir / "R&B 'n' Caf\xC3\xA9";
    const auto kits = ExportImageKit(dir / "kit.bin", folder, options);
    ASSERT_TRUE(kits) << kits.error();
    const std::string xml = test::ReadText(folder + "/drumkit.xml");
    std::string why;
    EXPECT_TRUE(WellFormedXml(xml, why)) << why;
    std::size_t at = 0;
    EXPECT_EQ(Element(xml, "name", at), "R&amp;B &apos;n&apos; Caf\xC3\xA9");

    const KitSounds sounds = KitSoundsOfImage(kit.image);
    std::vector<int> slots;
    std::size_t from = 0;
    for (;;) {
        std::size_t end = from;
        const std::string instrument = Element(xml, "instrument", end);
        if (end == std::string::npos) break;
        from = end;
        std::size_t p = 0;
        const int id = std::stoi(Element(instrument, "id", p));
        ASSERT_TRUE(id >= 0 && id < SlotCount) << instrument;
        slots.push_back(id);
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(id)];
        p = 0;
        EXPECT_EQ(Element(instrument, "name", p), slot.Caption);
        p = 0;
        EXPECT_EQ(std::stoi(Element(instrument, "midiOutNote", p)), DrumNoteOfSlot(id));
        p = 0;
        const bool hat = slot.Key == std::string_view("HHCL") || slot.Key == "HHOP";
        EXPECT_EQ(Element(instrument, "muteGroup", p), hat ? "0" : "-1") << slot.Key;
        p = 0;
        const std::string file = Element(instrument, "filename", p);
        EXPECT_EQ(WavSamples(folder + "/" + file), sounds[static_cast<std::size_t>(id)]) << file;
        for (const char* level : {"<volume>1</volume>", "<gain>1</gain>", "<pitch>0</pitch>",
                                  "<min>0</min>", "<max>1</max>"}) {
            EXPECT_NE(instrument.find(level), std::string::npos) << level;
        }
    }
    std::vector<int> filled = kit.filled;
    std::sort(filled.begin(), filled.end());
    EXPECT_EQ(slots, filled);
    // Nothing but the kit: the sounds and drumkit.xml.
    EXPECT_EQ(test::Entries(folder).size(), kit.filled.size() + 1);
}

TEST(KitExport, XmlEscapingKeepsTheTextAndOnlyWhatXmlMayHold) {
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"Kick & Snare", "Kick &amp; Snare"},
        {"<a href=\"x\">'", "&lt;a href=&quot;x&quot;&gt;&apos;"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x81", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x81"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::string("bell\x07nul\0esc\x1b", 13), "bellnulesc"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"not a character \xEF\xBF\xBF", "not a character "},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlEscaped(c.text), c.escaped) << c.text;
}

// As for extract: all or nothing, --force to replace, a 27C160 image's banks into bank1 ...
// bank4 or one of them, never a bank of a 27C400 image.
TEST(KitExport, FolderRulesAndBanksAreThoseOfExtract) {
    TempDir dir;
    const KitImage a = MakeKitImage(dir, {"BD1", "SD1"});
    const KitImage b = MakeKitImage(dir, {"Rid1"});
    test::WriteBytes(dir / "a.bin", a.image);
    KitExportOptions options;
    options.format = KitFormat::Sfz;
    ASSERT_TRUE(ExportImageKit(dir / "a.bin", dir / "kit", options));
    const auto before = test::ReadBytes(dir / "kit/BD1.wav");
    test::WriteBytes(dir / "a.bin", b.image);
    // In the way without force: nothing changes, not even the files not in the way.
    const auto refused = ExportImageKit(dir / "a.bin", dir / "kit", options);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(kInTheWay), std::string::npos) << refused.error();
    EXPECT_EQ(test::Entries(dir / "kit"),
              (std::vector<std::string>{"BD1.wav", "SD1.wav", "kit.sfz"}));
    EXPECT_EQ(test::ReadBytes(dir / "kit/BD1.wav"), before);
    options.force = true;
    ASSERT_TRUE(ExportImageKit(dir / "a.bin", dir / "kit", options));
    EXPECT_NE(test::ReadText(dir / "kit/kit.sfz").find("Rid1.wav"), std::string::npos);
    EXPECT_EQ(test::ReadText(dir / "kit/kit.sfz").find("BD1.wav"), std::string::npos);
    options.force = false;

    std::vector<std::uint8_t> four;
    for (const KitImage* bank : {&a, &b, &b, &a}) {
        four.insert(four.end(), bank->image.begin(), bank->image.end());
    }
    test::WriteBytes(dir / "four.bin", four);
    options.format = KitFormat::Hydrogen;
    const auto all = ExportImageKit(dir / "four.bin", dir / "four", options);
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ(test::Entries(dir / "four"),
              (std::vector<std::string>{"bank1", "bank2", "bank3", "bank4"}));
    EXPECT_EQ((*all)[1].name, "four bank 2");
    EXPECT_EQ((*all)[1].slots.size(), 1u);
    EXPECT_EQ((*all)[3].slots.size(), 2u);
    options.bank = 3;
    const auto one = ExportImageKit(dir / "four.bin", dir / "three", options);
    ASSERT_TRUE(one) << one.error();
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].folder, dir / "three/bank3");
    EXPECT_EQ(test::Entries(dir / "three/bank3"),
              (std::vector<std::string>{"Rid1.wav", "drumkit.xml"}));
    const auto none = ExportImageKit(dir / "a.bin", dir / "none", options);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("no banks"), std::string::npos) << none.error();
    EXPECT_FALSE(test::Exists(dir / "none"));
}

// A project's kit is that of the image build would write: the same sounds; a missing file is
// named and its slot left out; a sound of the project is never written over.
TEST(KitExport, ProjectKitIsTheKitOfTheBuiltImage) {
    TempDir dir;
    const KitImage kit = MakeKitImage(dir, {"BD1", "TomL"});
    SlotTexts texts;
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "BD1_in.wav";
    texts[static_cast<std::size_t>(FindSlot("TomL"))] = dir / "TomL_in.wav";
    texts[static_cast<std::size_t>(FindSlot("SD1"))] = dir / "gone.wav";
    std::vector<std::string> failed;
    auto onFailed = [&](int slot, const std::string&) { failed.emplace_back(KeyOfSlot(slot)); };
    KitExportOptions options;
    options.format = KitFormat::Sfz;
    const auto exported =
        ExportProjectKit(dir / "kit.ini", texts, "", dir / "out", options, onFailed);
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(failed, std::vector<std::string>{"SD1"});
    const KitSounds sounds = KitSoundsOfImage(kit.image);
    EXPECT_EQ(WavSamples(dir / "out/BD1.wav"), sounds[static_cast<std::size_t>(FindSlot("BD1"))]);
    EXPECT_EQ(WavSamples(dir / "out/TomL.wav"), sounds[static_cast<std::size_t>(FindSlot("TomL"))]);
    EXPECT_FALSE(test::Exists(dir / "out/SD1.wav"));

    // The folder is where the project's sounds are: replacing one of them is refused.
    test::WriteBytes(dir / "BD1.wav", test::ReadBytes(dir / "BD1_in.wav"));
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "BD1.wav";
    options.force = true;
    const auto over = ExportProjectKit(dir / "kit.ini", texts, "", dir.path(), options, onFailed);
    EXPECT_FALSE(over);
    EXPECT_EQ(test::ReadBytes(dir / "BD1.wav"), test::ReadBytes(dir / "BD1_in.wav"));
    EXPECT_FALSE(test::Exists(dir / "TomL.wav"));
}

}  // namespace
}  // namespace brevik

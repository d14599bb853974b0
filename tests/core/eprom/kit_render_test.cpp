#include "core/eprom/kit_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/eprom/kit_pattern.h"
#include "core/io/byte_source.h"
#include "core/io/path_text.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

// The rules played out one sample at a time, the slow way: at each sample the hits that start
// there (in line order) first end their slot's voice, then the oldest voice when eight sound
// (or, when all eight start at this sample too, give way and are counted), then start; every
// voice adds its sample until its sound ends or it is ended.
std::vector<std::int16_t> ReferenceMix(const KitSounds& sounds, const KitPattern& pattern,
                                       int tempo, int bars, std::uint64_t* clipped,
                                       std::uint64_t* dropped) {
    struct Playing {
        int slot;
        std::size_t at;  // the next sample of its sound
    };
    const std::size_t length = pattern.Length();
    const std::size_t steps = length * static_cast<std::size_t>(bars);
    auto stepStart = [&](std::size_t step) {
        // 31250 samples a second, 4 sixteenths a beat: 31250 * 60 / 4 / tempo a step.
        return static_cast<std::size_t>(static_cast<double>(step) * 468750.0 / tempo + 1e-9);
    };
    std::vector<std::int16_t> out;
    std::vector<Playing> voices;  // oldest first
    std::size_t nextStep = 0;
    *clipped = 0;
    *dropped = 0;
    for (std::size_t t = 0;; ++t) {
        voices.erase(std::remove_if(voices.begin(), voices.end(),
                                    [&](const Playing& v) {
                                        return v.at >=
                                               sounds[static_cast<std::size_t>(v.slot)].size();
                                    }),
                     voices.end());
        if (nextStep < steps && stepStart(nextStep) == t) {
            for (const PatternLine& line : pattern.lines) {
                const std::size_t n = nextStep % length;
                if (n >= line.steps.size() || !line.steps[n]) continue;
                voices.erase(std::remove_if(voices.begin(), voices.end(),
                                            [&](const Playing& v) { return v.slot == line.slot; }),
                             voices.end());
                if (sounds[static_cast<std::size_t>(line.slot)].empty()) continue;
                if (voices.size() == 8) {
                    if (voices.front().at == 0) {  // started here: it has not sounded yet
                        ++*dropped;
                        continue;
                    }
                    voices.erase(voices.begin());
                }
                voices.push_back({line.slot, 0});
            }
            ++nextStep;
        }
        if (nextStep >= steps && t >= stepStart(steps) && voices.empty()) break;
        long sum = 0;
        for (Playing& v : voices) sum += sounds[static_cast<std::size_t>(v.slot)][v.at++];
        long half = sum / 2;
        long clamped = std::clamp(half, -32768L, 32767L);
        *clipped += clamped != half;
        out.push_back(static_cast<std::int16_t>(clamped));
    }
    return out;
}

// A sound of n samples that tells its slot and position apart.
std::vector<std::int16_t> Sound(std::size_t n, int seed, int scale = 3000) {
    std::vector<std::int16_t> s(n);
    for (std::size_t k = 0; k < n; ++k) {
        s[k] = static_cast<std::int16_t>(((static_cast<int>(k) * 37 + seed * 101) % 200 - 100) *
                                         scale / 100);
        if (s[k] == 0) s[k] = 1;
    }
    return s;
}

KitPattern Pattern(const std::string& text) {
    Result<KitPattern> p = ParseKitPattern(text);
    EXPECT_TRUE(p) << p.error();
    return p ? *p : KitPattern{};
}

struct RenderCase {
    const char* name;
    const char* pattern;
    int tempo;
    int bars;
};

TEST(KitRender, PlaysAsTheSlowReferenceMix) {
    KitSounds sounds;
    for (std::size_t i = 0; i < SlotCount; ++i)
        sounds[i] = Sound(2000 + 900 * i, static_cast<int>(i));
    sounds[static_cast<std::size_t>(FindSlot("Cong"))].clear();  // a slot without a sound
    // Loud sounds that clip when several sound together.
    sounds[static_cast<std::size_t>(FindSlot("Crs1"))] = std::vector<std::int16_t>(30000, 30000);
    sounds[static_cast<std::size_t>(FindSlot("Crs2"))] = std::vector<std::int16_t>(20000, 30000);
    sounds[static_cast<std::size_t>(FindSlot("Rid1"))] = std::vector<std::int16_t>(9000, 30000);
    sounds[static_cast<std::size_t>(FindSlot("Chna"))] = std::vector<std::int16_t>(9000, -32768);
    const RenderCase cases[] = {
        {"a retrigger ends the slot's own voice", "BD1 xx.x\nSD1 x...", 120, 2},
        {"a ninth hit on one step is dropped, on a later step it ends the first line's voice",
         "BD1 x...\nBD2 x...\nSD1 x...\nSD2 x...\nHHCL x...\nHHOP x...\nTomH x...\nTomM x...\n"
         "TomL x...\nClps .x..\nShak ..x.",
         300, 1},
        {"eight old voices give way to nine new hits, the ninth dropped",
         "BD1 x.x\nBD2 x..\nSD1 x..\nSD2 x..\nHHCL x..\nHHOP x..\nTomH x..\nTomM x..\n"
         "TomL ..x\nClps ..x\nShak ..x\nTamb ..x\nCowb ..x\nAgog ..x\nCrs1 ..x\nCrs2 ..x",
         300, 2},
        {"a tempo whose steps fall between samples", "BD1 x.x.x\nHHCL .xxx.", 97, 3},
        {"ragged lines rest to the longest", "BD1 x\nSD1 ..x\nHHCL .......x", 133, 2},
        {"clamping is counted", "Crs1 x.x\nCrs2 x..x\nRid1 xx\nChna ....x\nRid2 ....x\nTamb ....x",
         300, 2},
        {"a silent slot sounds no voice and takes none of the eight",
         "Cong xxxx\nBD1 x...\nBD2 x...\nSD1 x...\nSD2 x...\nHHCL x...\nHHOP x...\nTomH x...\n"
         "TomM x...",
         30, 1},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KitPattern pattern = Pattern(c.pattern);
        std::uint64_t expectedClipped = 0;
        std::uint64_t expectedDropped = 0;
        const std::vector<std::int16_t> expected =
            ReferenceMix(sounds, pattern, c.tempo, c.bars, &expectedClipped, &expectedDropped);
        const Result<KitRender> render = RenderKit(sounds, pattern, c.tempo, c.bars);
        ASSERT_TRUE(render) << render.error();
        ASSERT_EQ(render->samples.size(), expected.size());
        EXPECT_TRUE(render->samples == expected);
        EXPECT_EQ(render->clipped, expectedClipped);
        EXPECT_EQ(render->dropped, expectedDropped);
    }
    std::uint64_t clipped = 0;
    std::uint64_t dropped = 0;
    ReferenceMix(sounds,
                 Pattern("Crs1 x.x\nCrs2 x..x\nRid1 xx\nChna ....x\nRid2 ....x\nTamb ....x"), 300,
                 2, &clipped, &dropped);
    EXPECT_GT(clipped, 0u);  // the clamping case does clamp
}

// Exactly these voices, summed, halved and clamped as the renderer mixes them.
struct Heard {
    const char* key;
    std::uint64_t start;
    std::uint64_t end;  // the first sample after it
};

std::vector<std::int16_t> MixOf(const KitSounds& sounds, std::initializer_list<Heard> voices,
                                std::size_t length) {
    std::vector<std::int32_t> sum(length, 0);
    for (const Heard& v : voices) {
        const std::vector<std::int16_t>& pcm = sounds[static_cast<std::size_t>(FindSlot(v.key))];
        for (std::uint64_t t = v.start; t < v.end; ++t) sum[t] += pcm[t - v.start];
    }
    std::vector<std::int16_t> out;
    for (const std::int32_t s : sum) out.push_back(static_cast<std::int16_t>(s / 2));
    return out;
}

TEST(KitRender, HitsBeyondEightOnOneStepAreDroppedInLineOrder) {
    // Ten hits on the first step, their lines not in slot order. The two last lines hold the
    // lowest slots and the longest sounds: a rule that ended the lowest slot's voice, or the
    // voice that ends first, or the oldest one (which would end the kick at once), would let
    // them sound. The first eight lines sound in full; nothing of the last two is heard.
    KitSounds sounds;
    const char* lines[] = {"Crs1", "TomL", "HHCL", "Clvs", "Cowb",
                           "SD2",  "Tamb", "Shak", "BD1",  "BD2"};
    const std::size_t sizes[] = {700, 300, 900, 400, 800, 500, 600, 350, 5000, 4000};
    std::string text;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        sounds[static_cast<std::size_t>(FindSlot(lines[i]))] =
            Sound(sizes[i], static_cast<int>(i) + 1, 1500);
        text += std::string(lines[i]) + " x...\n";
    }
    const Result<KitRender> render = RenderKit(sounds, Pattern(text), 120, 1);
    ASSERT_TRUE(render) << render.error();
    EXPECT_EQ(render->dropped, 2u);
    const std::size_t length = StepStart(4, 120);  // the bar outlasts every kept sound
    ASSERT_EQ(render->samples.size(), length);
    EXPECT_TRUE(render->samples == MixOf(sounds,
                                         {{"Crs1", 0, 700},
                                          {"TomL", 0, 300},
                                          {"HHCL", 0, 900},
                                          {"Clvs", 0, 400},
                                          {"Cowb", 0, 800},
                                          {"SD2", 0, 500},
                                          {"Tamb", 0, 600},
                                          {"Shak", 0, 350}},
                                         length));

    // Each bar drops its own two: the count is over the whole rendering.
    const Result<KitRender> twice = RenderKit(sounds, Pattern(text), 120, 2);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->dropped, 4u);
    // A silent slot takes no voice and is no dropped hit.
    sounds[static_cast<std::size_t>(FindSlot("Crs1"))].clear();
    const Result<KitRender> silent = RenderKit(sounds, Pattern(text), 120, 1);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->dropped, 1u);
}

TEST(KitRender, AHitBeyondEightOnALaterStepEndsTheVoiceThatStartedFirst) {
    // The first voice (SD2, a high slot with the longest sound) is neither the lowest slot nor
    // the first to end (BD1, hit on the third step, is both): the ninth hit ends it alone.
    KitSounds sounds;
    const char* keys[] = {"SD2", "TomM", "BD1", "HHOP", "TomH", "Clps", "Shak", "Cowb", "Agog"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        sounds[static_cast<std::size_t>(FindSlot(keys[i]))] = Sound(i == 0   ? 40000
                                                                    : i == 2 ? 20000
                                                                             : 30000,
                                                                    static_cast<int>(i) + 1, 1500);
    }
    const KitPattern pattern = Pattern(
        "SD2 x........\nTomM .x.......\nBD1 ..x......\nHHOP ...x.....\nTomH ....x....\n"
        "Clps .....x...\nShak ......x..\nCowb .......x.\nAgog ........x");
    const Result<KitRender> render = RenderKit(sounds, pattern, 300, 1);
    ASSERT_TRUE(render) << render.error();
    EXPECT_EQ(render->dropped, 0u);
    auto at = [](std::uint64_t step) { return StepStart(step, 300); };
    const std::size_t length = at(8) + 30000;  // Agog, the last to end
    ASSERT_EQ(render->samples.size(), length);
    EXPECT_TRUE(render->samples == MixOf(sounds,
                                         {{"SD2", 0, at(8)},
                                          {"TomM", at(1), at(1) + 30000},
                                          {"BD1", at(2), at(2) + 20000},
                                          {"HHOP", at(3), at(3) + 30000},
                                          {"TomH", at(4), at(4) + 30000},
                                          {"Clps", at(5), at(5) + 30000},
                                          {"Shak", at(6), at(6) + 30000},
                                          {"Cowb", at(7), at(7) + 30000},
                                          {"Agog", at(8), at(8) + 30000}},
                                         length));
}

TEST(KitRender, StepsStartWhereTheFormulaSays) {
    // floor(step * 31250 * 15 / tempo): at 120 BPM a step is exactly 3906.25 samples.
    EXPECT_EQ(StepStart(1, 120), 3906u);
    EXPECT_EQ(StepStart(4, 120), 15625u);
    EXPECT_EQ(StepStart(7, 97), 33827u);  // 7 * 468750 / 97 = 33827.3
    KitSounds sounds;
    sounds[0] = {1000, 1000};
    const Result<KitRender> render = RenderKit(sounds, Pattern("BD1 .x"), 97, 1);
    ASSERT_TRUE(render);
    EXPECT_EQ(render->samples.size(), StepStart(2, 97));
    EXPECT_EQ(render->samples[StepStart(1, 97) - 1], 0);
    EXPECT_EQ(render->samples[StepStart(1, 97)], 500);  // halved
}

TEST(KitRender, RefusesWhatIsOutOfRange) {
    const KitSounds sounds;
    const KitPattern pattern = Pattern("BD1 x");
    EXPECT_FALSE(RenderKit(sounds, pattern, 29, 1));
    EXPECT_FALSE(RenderKit(sounds, pattern, 301, 1));
    EXPECT_FALSE(RenderKit(sounds, pattern, 120, 0));
    EXPECT_FALSE(RenderKit(sounds, pattern, 120, 65));
    const KitPattern longest = Pattern("BD1 " + std::string(256, 'x'));
    EXPECT_TRUE(RenderKit(sounds, longest, 120, 4));
    const Result<KitRender> tooLong = RenderKit(sounds, longest, 120, 5);
    ASSERT_FALSE(tooLong);
    EXPECT_NE(tooLong.error().find("1024 steps"), std::string::npos) << tooLong.error();
}

TEST(KitRender, RefusesAPatternWithoutAHit) {
    KitSounds sounds;
    sounds[0] = {1000, 1000};
    // What an empty file, a file of comments or a tempo alone reads as, and rests alone.
    for (const char* text : {"", "# nothing yet\n\n", "tempo 120\n", "BD1 ........\nSD1 ...."}) {
        const KitPattern pattern = Pattern(text);
        EXPECT_FALSE(pattern.HasHits()) << text;
        const Result<KitRender> render = RenderKit(sounds, pattern, 120, 2);
        ASSERT_FALSE(render) << text;
        EXPECT_EQ(render.error(), "the pattern has no hits");
    }
    EXPECT_TRUE(Pattern("BD1 ...x").HasHits());
    // A hit on a slot without a sound is still a hit: the rendering is the silence asked for.
    const Result<KitRender> silent = RenderKit(sounds, Pattern("SD1 x..."), 120, 1);
    ASSERT_TRUE(silent) << silent.error();
    EXPECT_EQ(silent->samples.size(), StepStart(4, 120));
}

TEST(KitRender, SoundsOfAnImageEndAtTheirLastAudibleWord) {
    std::vector<std::uint8_t> image(ImageBytes, 0);
    const SoundSlot& sd1 = SlotTable[static_cast<std::size_t>(FindSlot("SD1"))];
    auto put = [&](std::uint32_t word, std::uint16_t code) {
        image[2 * word] = static_cast<std::uint8_t>(code & 0xFF);
        image[2 * word + 1] = static_cast<std::uint8_t>(code >> 8);
    };
    put(sd1.FirstWord + 2, EncodeSample(12000));
    put(sd1.FirstWord + 5, EncodeSample(-300));
    put(sd1.FirstWord + 9, 100);  // a code that decodes to silence
    const KitSounds sounds = KitSoundsOfImage(image);
    const std::vector<std::int16_t>& sd = sounds[static_cast<std::size_t>(FindSlot("SD1"))];
    ASSERT_EQ(sd.size(), 6u);
    EXPECT_EQ(sd[0], 0);
    EXPECT_EQ(sd[2], OffsetToPcm(CodeToOffset(EncodeSample(12000))));
    EXPECT_EQ(sd[5], OffsetToPcm(CodeToOffset(EncodeSample(-300))));
    EXPECT_TRUE(sounds[0].empty());
}

struct PatternError {
    const char* text;
    const char* error;
};

TEST(KitPattern, ReadsKeysInAnyCaseAndNamesTheWrongLine) {
    const Result<KitPattern> p =
        ParseKitPattern("# a beat\n\n  tempo 96\r\nbd1 x...x\nHhCl x.x.x.x.\n");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->tempo, 96);
    ASSERT_EQ(p->lines.size(), 2u);
    EXPECT_EQ(p->lines[0].slot, FindSlot("BD1"));
    EXPECT_EQ(p->Length(), 8u);
    EXPECT_EQ(KitPatternText(*p), "tempo 96\nBD1 x...x\nHHCL x.x.x.x.\n");
    EXPECT_EQ(KitPatternText(*ParseKitPattern(KitPatternText(*p))), KitPatternText(*p));

    const PatternError errors[] = {
        {"BD1 x\nXX1 x.x", "line 2: XX1 is no slot key"},
        {"BD1 x-x", "line 1: a step is x (a hit) or . (a rest), not -"},
        {"BD1", "line 1: a line is a slot key and its steps, or \"tempo\" and a BPM"},
        {"BD1 x x", "line 1: a line is a slot key and its steps, or \"tempo\" and a BPM"},
        {"tempo 29", "line 1: the tempo is a whole number of BPM from 30 to 300"},
        {"tempo 12o", "line 1: the tempo is a whole number of BPM from 30 to 300"},
        {"tempo 100\n#\ntempo 100", "line 3: the tempo is set already on line 1"},
        {"bd1 x\nBD1 .x", "line 2: BD1 has a line already, line 1"},
    };
    for (const PatternError& e : errors) {
        const Result<KitPattern> bad = ParseKitPattern(e.text);
        ASSERT_FALSE(bad) << e.text;
        EXPECT_EQ(bad.error(), e.error);
    }
    EXPECT_FALSE(ParseKitPattern("BD1 " + std::string(257, 'x')));
}

// A pattern file is anyone's bytes: its errors quote them escaped, as UTF-8, and short.
TEST(KitPattern, ErrorsQuoteTheFileEscapedAndShort) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"\x1b]2;owned\x07 x", "line 1: \\x1b]2;owned\\x07 is no slot key"},
        {"BD1 x\x1b[2J", "line 1: a step is x (a hit) or . (a rest), not \\x1b"},
        {"BD1 x\0x"s, "line 1: a step is x (a hit) or . (a rest), not \\x00"},
        {"BD1 x\xFFx", "line 1: a step is x (a hit) or . (a rest), not \xEF\xBF\xBD"},
        // A character is named whole, not by the first byte of its UTF-8.
        {"BD1 x\xC3\x97x", "line 1: a step is x (a hit) or . (a rest), not \xC3\x97"},
        {"\xC3 x", "line 1: \xEF\xBF\xBD is no slot key"},
        {std::string(512 * 1024, 'K') + " x",
         "line 1: " + std::string(256, 'K') + "... (524288 bytes) is no slot key"},
    };
    for (const Case& c : cases) {
        const Result<KitPattern> bad = ParseKitPattern(c.text);
        ASSERT_FALSE(bad) << c.error;
        EXPECT_EQ(bad.error(), c.error);
    }

#ifndef _WIN32
    // The file's name too, and the file read from disk. Windows file names hold no control
    // characters, so this part stands on POSIX only.
    test::TempDir dir;
    const std::string path = dir / "beat\x1b]2;x\x07.txt";
    test::WriteText(path, std::string(512 * 1024, 'K') + " x\n");
    const Result<KitPattern> read = ReadKitPatternFile(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), TextForMessage(dir / "beat") + "\\x1b]2;x\\x07.txt: line 1: " +
                                std::string(256, 'K') + "... (524288 bytes) is no slot key");
    EXPECT_LT(read.error().size(), 1000u);
#endif
}

TEST(KitRender, WritesTheKitAsTheImageHoldsIt) {
    test::TempDir dir;
    test::WavFixture kick;
    kick.samples = Sound(3000, 5, 20000);
    test::WriteWav(dir / "kick.wav", kick);
    SlotTexts texts;
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "kick.wav";
    texts[static_cast<std::size_t>(FindSlot("SD1"))] = dir / "gone.wav";
    const KitPattern pattern = Pattern("BD1 x.x.\nSD1 ..x.");
    std::vector<std::string> missing;
    const Result<KitRenderSummary> written = WriteKitRender(
        dir / "kit.wav", texts, "", pattern, 120, 2,
        [&](int slot, const std::string&) { missing.emplace_back(KeyOfSlot(slot)); });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(missing, std::vector<std::string>{"SD1"});
    // The same as rendering the sounds of the image the builder makes.
    ASSERT_TRUE(BuildEpromImage(dir / "kit.bin", texts, "", nullptr));
    const Result<KitRender> render =
        RenderKit(KitSoundsOfImage(test::ReadBytes(dir / "kit.bin")), pattern, 120, 2);
    ASSERT_TRUE(render);
    const std::vector<std::uint8_t> wav = test::ReadBytes(dir / "kit.wav");
    EXPECT_EQ(wav, MonoWavBytes(kSlotSampleRate, render->samples));
    EXPECT_EQ(written->samples, render->samples.size());

    // Never over one of its inputs: the kit's sound is left as it was.
    const std::vector<std::uint8_t> before = test::ReadBytes(dir / "kick.wav");
    EXPECT_FALSE(WriteKitRender(dir / "kick.wav", texts, "", pattern, 120, 2, nullptr));
    EXPECT_EQ(test::ReadBytes(dir / "kick.wav"), before);
}

}  // namespace
}  // namespace brevik

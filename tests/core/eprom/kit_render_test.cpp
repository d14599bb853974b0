#include "core/eprom/kit_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/eprom/kit_pattern.h"
#include "core/io/byte_source.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

// The rules played out one sample at a time, the slow way: at each sample the hits that start
// there (in line order) first end their slot's voice, then the oldest voice when eight sound,
// then start; every voice adds its sample until its sound ends or it is ended.
std::vector<std::int16_t> ReferenceMix(const KitSounds& sounds, const KitPattern& pattern,
                                       int tempo, int bars, std::uint64_t* clipped) {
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
                if (voices.size() == 8) voices.erase(voices.begin());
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
        {"a ninth voice ends the first, line order on one step",
         "BD1 x...\nBD2 x...\nSD1 x...\nSD2 x...\nHHCL x...\nHHOP x...\nTomH x...\nTomM x...\n"
         "TomL x...\nClps .x..\nShak ..x.",
         300, 1},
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
        const std::vector<std::int16_t> expected =
            ReferenceMix(sounds, pattern, c.tempo, c.bars, &expectedClipped);
        const Result<KitRender> render = RenderKit(sounds, pattern, c.tempo, c.bars);
        ASSERT_TRUE(render) << render.error();
        ASSERT_EQ(render->samples.size(), expected.size());
        EXPECT_TRUE(render->samples == expected);
        EXPECT_EQ(render->clipped, expectedClipped);
    }
    std::uint64_t clipped = 0;
    ReferenceMix(sounds,
                 Pattern("Crs1 x.x\nCrs2 x..x\nRid1 xx\nChna ....x\nRid2 ....x\nTamb ....x"), 300,
                 2, &clipped);
    EXPECT_GT(clipped, 0u);  // the clamping case does clamp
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
    const Result<KitRenderSummary> written =
        WriteKitRender(dir / "kit.wav", texts, "", pattern, 120, 2,
                       [&](const SoundSlot& slot, const std::string&, const std::string&) {
                           missing.emplace_back(slot.Key);
                       });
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

#include "core/eprom/image_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/audio/sample_code.h"
#include "core/eprom/image_info.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Le16;
using test::ReadBytes;
using test::TempDir;

std::uint16_t Code(std::int16_t pcm) {
    return OffsetToCode(PcmToOffset(pcm));
}

struct Built {
    bool worked = false;
    std::vector<std::uint8_t> image;
    std::vector<std::string> failedKeys;
    std::string error;
};

Built Build(const std::string& imagePath, const SlotTexts& texts,
            const std::string& programFolder = "/nonexistent/") {
    Built b;
    b.worked = test::Worked(BuildEpromImage(imagePath, texts, programFolder,
                                            [&](int s, const std::string&) {
                                                b.failedKeys.emplace_back(KeyOfSlot(s));
                                            }),
                            &b.error);
    b.image = ReadBytes(imagePath);
    return b;
}

// Words of the slot's range that are not silence.
std::size_t SoundWords(const std::vector<std::uint8_t>& image, const SoundSlot& s) {
    std::size_t n = 0;
    for (std::uint32_t w = s.FirstWord; w < s.EndWord; ++w) n += Le16(image, 2 * w) != 0;
    return n;
}

TEST(ImageBuilder, AllSlotsEmptyGivesSilentImage) {
    TempDir dir;
    Built b = Build(dir / "out.bin", SlotTexts{});
    ASSERT_TRUE(b.worked) << b.error;
    EXPECT_EQ(b.image, std::vector<std::uint8_t>(524288, 0));
    EXPECT_TRUE(b.failedKeys.empty());
}

TEST(ImageBuilder, TenSamplesInBD1FollowedBySilence) {
    TempDir dir;
    test::WavFixture fixture;
    fixture.samples = {0, 16, -16, 1000, -1000, 32767, -32768, 15, 256, -16384};
    test::WriteWav(dir / "kick.wav", fixture);
    SlotTexts texts;
    texts[FindSlot("BD1")] = dir / "kick.wav";
    Built b = Build(dir / "out.bin", texts);
    ASSERT_TRUE(b.worked);
    ASSERT_EQ(b.image.size(), 524288u);
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(Le16(b.image, 2 * (1024 + k)), Code(fixture.samples[k])) << k;
    }
    EXPECT_EQ(Le16(b.image, 2 * 1027), 0x0D7A);  // PCM 1000, low byte first: 7A 0D
    EXPECT_EQ(b.image[2 * 1027], 0x7A);
    for (std::size_t w = 1034; w < ImageWords; ++w) ASSERT_EQ(Le16(b.image, 2 * w), 0) << w;
}

TEST(ImageBuilder, EverySlotLandsAtItsAddressInImageOrder) {
    TempDir dir;
    SlotTexts texts;
    for (int i = 0; i < SlotCount; ++i) {
        // A distinct length per slot, each shorter than the slot, with a constant sample.
        test::WavFixture fixture;
        fixture.samples.assign(100 + i, static_cast<std::int16_t>(100 * (i + 1)));
        std::string path = dir / (std::string(SlotTable[i].Key) + ".wav");
        test::WriteWav(path, fixture);
        texts[i] = path;
    }
    Built b = Build(dir / "out.bin", texts);
    ASSERT_TRUE(b.worked);
    ASSERT_EQ(b.image.size(), 524288u);
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& s = SlotTable[i];
        EXPECT_EQ(Le16(b.image, 2 * s.FirstWord), Code(static_cast<std::int16_t>(100 * (i + 1))))
            << s.Key;
        EXPECT_EQ(SoundWords(b.image, s), 100u + i) << s.Key;
    }
}

TEST(ImageBuilder, SoundLongerThanSlotIsCutAndExactFitHasNoSilence) {
    TempDir dir;
    const SoundSlot& bd1 = SlotTable[FindSlot("BD1")];
    const SoundSlot& agog = SlotTable[FindSlot("Agog")];
    test::WriteRampWav(dir / "long.wav", bd1.CapacityBytes / 2 + 500);
    test::WriteRampWav(dir / "exact.wav", agog.CapacityBytes / 2);
    SlotTexts texts;
    texts[FindSlot("BD1")] = dir / "long.wav";
    texts[FindSlot("Agog")] = dir / "exact.wav";
    Built b = Build(dir / "out.bin", texts);
    ASSERT_EQ(b.image.size(), 524288u);
    for (std::uint32_t k = 0; k < bd1.CapacityBytes / 2; ++k) {
        ASSERT_EQ(Le16(b.image, 2 * (bd1.FirstWord + k)), Code(test::RampSample(k))) << k;
    }
    for (std::uint32_t k = 0; k < agog.CapacityBytes / 2; ++k) {
        ASSERT_EQ(Le16(b.image, 2 * (agog.FirstWord + k)), Code(test::RampSample(k))) << k;
    }
    EXPECT_EQ(Le16(b.image, 2 * bd1.EndWord), 0);  // BD2 is empty
}

TEST(ImageBuilder, HeaderIsNotReadAndTrailingChunksAndOddByteAreHandled) {
    TempDir dir;
    test::WavFixture fixture;
    fixture.rate = 44100;  // ignored when building
    fixture.samples = {1000, 2000};
    fixture.trailing = {'L', 'I', 'S', 'T', 0x10};  // 4 bytes = 2 more samples, then 1 odd byte
    test::WriteWav(dir / "chunky.wav", fixture);
    test::WriteBytes(dir / "tiny.wav", {1, 2, 3});  // shorter than a header
    SlotTexts texts;
    texts[FindSlot("SD1")] = dir / "chunky.wav";
    texts[FindSlot("SD2")] = dir / "tiny.wav";
    Built b = Build(dir / "out.bin", texts);
    const SoundSlot& sd1 = SlotTable[FindSlot("SD1")];
    EXPECT_EQ(Le16(b.image, 2 * sd1.FirstWord), Code(1000));
    EXPECT_EQ(Le16(b.image, 2 * sd1.FirstWord + 2), Code(2000));
    EXPECT_EQ(Le16(b.image, 2 * sd1.FirstWord + 4),
              Code(static_cast<std::int16_t>('L' | ('I' << 8))));
    EXPECT_EQ(Le16(b.image, 2 * sd1.FirstWord + 6),
              Code(static_cast<std::int16_t>('S' | ('T' << 8))));
    EXPECT_EQ(Le16(b.image, 2 * sd1.FirstWord + 8), 0);  // the odd last byte is dropped
    EXPECT_EQ(SoundWords(b.image, SlotTable[FindSlot("SD2")]), 0u);
}

TEST(ImageBuilder, MissingSlotFileLeavesSilenceAndKeepsLaterAddresses) {
    TempDir dir;
    test::WriteRampWav(dir / "ok.wav", 50);
    SlotTexts texts;
    texts[FindSlot("BD2")] = dir / "gone.wav";
    texts[FindSlot("SD1")] = dir.path();  // a folder cannot be opened either
    texts[FindSlot("HHCL")] = dir / "ok.wav";
    Built b = Build(dir / "out.bin", texts);
    ASSERT_TRUE(b.worked);
    EXPECT_EQ(b.failedKeys,
              (std::vector<std::string>{"BD2", "SD1"}));  // once per slot, in image order
    ASSERT_EQ(b.image.size(), 524288u);
    const SoundSlot& hhcl = SlotTable[FindSlot("HHCL")];
    EXPECT_EQ(Le16(b.image, 2 * hhcl.FirstWord), Code(test::RampSample(0)));
    EXPECT_EQ(SoundWords(b.image, hhcl), 50u);
}

TEST(ImageBuilder, BareNameIsFoundInProgramFolder) {
    TempDir dir;
    test::MakeFolder(dir / "prog");
    test::WriteRampWav(dir / "prog/beside.wav", 20);
    SlotTexts texts;
    texts[FindSlot("BD3")] = "beside.wav";
    Built b = Build(dir / "out.bin", texts, dir / "prog/");
    EXPECT_TRUE(b.failedKeys.empty());
    EXPECT_EQ(Le16(b.image, 2 * SlotTable[FindSlot("BD3")].FirstWord), Code(test::RampSample(0)));
}

TEST(ImageBuilder, PathsWithBlanksAndNonAsciiLetters) {
    TempDir dir;
    std::string path = dir / "Bässe für R100 ß.wav";
    test::WriteRampWav(path, 5);
    SlotTexts texts;
    texts[0] = path;
    Built b = Build(dir / "Bild für R100.bin", texts);
    EXPECT_TRUE(b.failedKeys.empty());
    EXPECT_EQ(b.image.size(), 524288u);
}

TEST(ImageBuilder, ImageInAMissingFolderIsAFailedWrite) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(test::Worked(
        BuildEpromImage(dir / "no/such/folder/x.bin", SlotTexts{}, "", nullptr), &error));
}

TEST(ImageBuilder, HugeSparseSoundReadsOnlyWhatTheSlotHolds) {
    TempDir dir;
    std::string big = dir / "huge.wav";
    test::WriteRampWav(big, 10);
    test::SetFileSize(big, 5LL << 30);  // 5 GiB, sparse
    SlotTexts texts;
    texts[FindSlot("Crs1")] = big;
    Built b = Build(dir / "out.bin", texts);
    ASSERT_TRUE(b.worked);
    const SoundSlot& s = SlotTable[FindSlot("Crs1")];
    EXPECT_EQ(Le16(b.image, 2 * s.FirstWord), Code(test::RampSample(0)));
    EXPECT_EQ(Le16(b.image, 2 * (s.FirstWord + 10)), 0);  // zeros of the sparse file
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

// A kit that reaches every 16-bit sample value, with sounds shorter than, exactly as long as
// and longer than their slots, an odd byte, a file shorter than a header and an empty slot.
SlotTexts FixedKit(const TempDir& dir) {
    SlotTexts texts;
    std::uint32_t value = 0;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        const std::string path = dir / (std::string(slot.Key) + ".wav");
        texts[static_cast<std::size_t>(i)] = path;
        if (i == 9) {
            texts[static_cast<std::size_t>(i)].clear();
            continue;
        }
        if (i == 10) {
            test::WriteBytes(path, std::vector<std::uint8_t>(30, 0x41));
            continue;
        }
        const std::uint32_t capacity = slot.CapacityBytes / 2;
        const std::uint32_t n = i % 4 == 0   ? capacity + 777
                                : i % 4 == 1 ? capacity
                                             : capacity / 3 + 11 * i;
        test::WavFixture wav;
        for (std::uint32_t k = 0; k < n; ++k, value += 40503) {
            wav.samples.push_back(static_cast<std::int16_t>(value & 0xFFFF));
        }
        if (i == 2) wav.trailing = {0x7F};
        test::WriteWav(path, wav);
    }
    return texts;
}

// The images of the fixed kit as Brevik has always built them: an image burned before must
// come out the same, byte for byte, from the same sounds. The original encoder's checksum was
// worked out apart from this code, from the encoder's formula in exact integer arithmetic; the
// nearest-level and faded images are held so that they never change unnoticed either.
TEST(ImageBuilder, TheSameKitGivesTheSameImageItAlwaysGave) {
    TempDir dir;
    const SlotTexts texts = FixedKit(dir);
    struct Case {
        SampleEncoding encoding;
        bool fade;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {SampleEncoding::Original, false, 0x2F9C3F6Cu},
        {SampleEncoding::Nearest, false, 0x4C3D177Cu},
        {SampleEncoding::Original, true, 0x1B453067u},
    };
    for (const Case& c : cases) {
        ImageBuildOptions options;
        options.encode = {c.encoding, c.fade};
        const std::vector<std::uint8_t> image =
            BuildImageFromFiles(texts, "/nonexistent/", nullptr, options);
        EXPECT_EQ(Crc32(image), c.crc)
            << std::hex << Crc32(image) << " " << EncodingName(c.encoding) << " fade " << c.fade;
    }
    // The default is the original encoder without a fade.
    EXPECT_EQ(Crc32(BuildImageFromFiles(texts, "/nonexistent/", nullptr)), cases[0].crc);
}

TEST(ImageBuilder, EveryCutIsNamedWithItsLengthsAndAFadeEndsItInSilence) {
    TempDir dir;
    const SlotTexts texts = FixedKit(dir);
    for (const bool fade : {false, true}) {
        std::vector<std::string> cuts;
        ImageBuildOptions options;
        options.encode.fadeCut = fade;
        options.onCut = [&](int slot, const SlotSound& sound) {
            cuts.push_back(SlotCutText(slot, sound));
            EXPECT_EQ(sound.faded, fade);
        };
        const std::vector<std::uint8_t> image =
            BuildImageFromFiles(texts, "/nonexistent/", nullptr, options);
        // In image order, exactly the slots whose sound is longer: an exact fit is no cut.
        std::vector<std::string> expected;
        for (int index : SlotsInImageOrder()) {
            if (index % 4 != 0) continue;
            const SoundSlot& s = SlotTable[static_cast<std::size_t>(index)];
            const std::uint32_t holds = s.CapacityBytes / 2;
            char text[128];
            std::snprintf(text, sizeof text, "%s: cut at %.2f s of %.2f s (the slot holds %.2f s)",
                          s.Key.data(), holds / 31250.0, (holds + 777) / 31250.0, holds / 31250.0);
            expected.emplace_back(text);
        }
        EXPECT_EQ(cuts, expected);
        // The last words before the cut: a jump from the sound, or a line down to silence.
        const SoundSlot& bd1 = SlotTable[0];
        const auto last =
            static_cast<std::int16_t>(DecodeSample(Le16(image, 2 * (bd1.EndWord - 1))));
        if (fade) {
            EXPECT_EQ(last, 0);
            // Half way down the fade, about half of the sample it was.
            const std::uint32_t mid = bd1.EndWord - kCutFadeSamples / 2;
            const auto original = static_cast<std::int16_t>(
                ((bd1.CapacityBytes / 2 - kCutFadeSamples / 2) * 40503u) & 0xFFFF);
            EXPECT_NEAR(DecodeSample(Le16(image, 2 * mid)), original * 77.0 / 156.0,
                        std::abs(original) * 0.05 + 32);
        }
    }
}

}  // namespace
}  // namespace brevik

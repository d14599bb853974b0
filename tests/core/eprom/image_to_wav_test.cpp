/*
 * Tests turning an image file into a WAV beside it. The first 22 words (44 bytes) are dropped,
 * each later little-endian word is decoded through CodeToOffset and OffsetToPcm, and the output
 * starts with WavHeader44's header. The tests also cover a round trip from a WAV through
 * BuildEpromImage, short and odd-length inputs, and refusals that write no output: an input
 * already named .wav, a missing file and an endless device.
 */
#include "core/eprom/image_to_wav.h"

#include <gtest/gtest.h>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Le16;
using test::Le32;
using test::ReadBytes;
using test::TempDir;

// Compares the first 44 bytes, byte for byte, with a header freshly built for dataBytes of sample
// data.
void ExpectHeader(const std::vector<std::uint8_t>& wav, std::uint32_t dataBytes) {
    auto header = WavHeader44(31250, dataBytes);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), wav.begin()));
}

TEST(ImageToWav, FullImageDecodesWordByWordAfterTheFirst22) {
    TempDir dir;
    auto image = test::PatternImage(3);
    test::WriteBytes(dir / "kit.BIN", image);
    ASSERT_TRUE(ConvertImageToWav(dir / "kit.BIN"));
    auto wav = ReadBytes(dir / "kit.wav");
    // 44 header bytes plus 2·(262144 − 22) = 524244 data bytes make 524288.
    ASSERT_EQ(wav.size(), 524288u);
    ExpectHeader(wav, 524244);
    // The RIFF size field is the file size less 8: 524288 − 8 = 524280.
    EXPECT_EQ(Le32(wav, 4), 524280u);
    for (std::size_t w = 22; w < 262144; ++w) {
        auto expected = static_cast<std::uint16_t>(OffsetToPcm(CodeToOffset(Le16(image, 2 * w))));
        ASSERT_EQ(Le16(wav, 44 + 2 * (w - 22)), expected) << w;
    }
}

TEST(ImageToWav, BuiltImageRoundTripsThroughTheCodec) {
    TempDir dir;
    test::WavFixture fixture;
    fixture.samples = {16, -32, 1000, -1000, 16384, -16384, 32767, -32767};
    test::WriteWav(dir / "kick.wav", fixture);
    SlotTexts texts;
    texts[0] = dir / "kick.wav";
    ASSERT_TRUE(BuildEpromImage(dir / "kit.bin", texts, "", nullptr));
    ASSERT_TRUE(ConvertImageToWav(dir / "kit.bin"));
    auto wav = ReadBytes(dir / "kit.wav");
    // The decoded values are the codec's approximations: 16 and 16384 come back unchanged, -32
    // comes back as -16 and 32767 as 32576.
    const int out[] = {16, -16, 976, -960, 16384, -16368, 32576, -32560};
    for (int k = 0; k < 8; ++k) {
        // BD1 starts at word 1024, sample 1002 of the WAV file.
        EXPECT_EQ(static_cast<std::int16_t>(Le16(wav, 44 + 2 * (1002 + k))), out[k]) << k;
    }
    EXPECT_EQ(Le16(wav, 44), 0);  // the header range is silence
}

TEST(ImageToWav, ShortAndOddImages) {
    struct Case {
        std::size_t bytes;
        std::uint32_t samples;
    };
    // Inputs below 46 bytes hold no word past the 44 skipped bytes. A trailing odd byte is
    // dropped, so 1001 bytes make 500 whole words and 500 − 22 = 478 samples.
    const Case cases[] = {{0, 0}, {43, 0}, {44, 0}, {45, 0}, {46, 1}, {47, 1}, {1001, 478}};
    TempDir dir;
    for (const Case& c : cases) {
        test::WriteBytes(dir / "i.bin", test::PatternImage(1, c.bytes));
        ASSERT_TRUE(ConvertImageToWav(dir / "i.bin")) << c.bytes;
        auto wav = ReadBytes(dir / "i.wav");
        EXPECT_EQ(wav.size(), 44u + 2 * c.samples) << c.bytes;
        ExpectHeader(wav, 2 * c.samples);
    }
}

TEST(ImageToWav, ImageNamedWavIsRefusedAndUntouched) {
    TempDir dir;
    auto image = test::PatternImage(5);
    // The output would carry the input's own name, so the conversion is refused for every letter
    // case of the extension. The file stays byte for byte as it was, and the error names it.
    for (const char* name : {"kit.wav", "kit.WAV", "kit.Wav"}) {
        test::WriteBytes(dir / name, image);
        std::string error;
        EXPECT_FALSE(test::Worked(ConvertImageToWav(dir / name), &error)) << name;
        EXPECT_EQ(ReadBytes(dir / name), image) << name;
        EXPECT_NE(error.find(name), std::string::npos);
    }
}

TEST(ImageToWav, MissingImageWritesNoWav) {
    TempDir dir;
    std::string error;
    // A failed read must not leave an empty or partial WAV behind.
    EXPECT_FALSE(test::Worked(ConvertImageToWav(dir / "none.bin"), &error));
    EXPECT_FALSE(test::Exists(dir / "none.wav"));
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

TEST(ImageToWav, EndlessDeviceIsRefusedNotReadForever) {
    test::TempDir dir;
    std::string error;
    // /dev/zero never reaches end of file, so the conversion has to stop and fail rather than read
    // on, and it must not create the output.
    EXPECT_FALSE(test::Worked(ConvertImageToWavFile("/dev/zero", dir / "z.wav"), &error));
    EXPECT_NE(error.find("/dev/zero"), std::string::npos) << error;
    EXPECT_FALSE(test::Exists(dir / "z.wav"));
}

}  // namespace
}  // namespace brevik

/*
 * Checks μ-law decoding and file conversion. UlawToPcm is compared against known samples byte by
 * byte. ConvertUlawFile must write a WavHeader44 header and then one little-endian 16-bit sample
 * per input byte. When it fails, it must write no output and must name the input in its error.
 */
#include "core/audio/ulaw.h"

#include <gtest/gtest.h>

#include "core/audio/wav_header.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Le16;
using test::Le32;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(Ulaw, WorkedBytes) {
    struct Case {
        std::uint8_t byte;
        int sample;
        std::uint16_t word;
    };
    // The word column is the sample's two's-complement 16-bit form as it lands in the file: -66
    // becomes 65536 - 66 = 0xFFBE.
    const Case cases[] = {
        {0x00, -66, 0xFFBE}, {0x0F, -186, 0xFF46}, {0x10, -198, 0xFF3A},  {0x7F, -32190, 0x8242},
        {0x80, 66, 0x0042},  {0x81, 74, 0x004A},   {0x8F, 186, 0x00BA},   {0x90, 198, 0x00C6},
        {0xA5, 622, 0x026E}, {0xC0, 2046, 0x07FE}, {0xF0, 16830, 0x41BE}, {0xFF, 32190, 0x7DBE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UlawToPcm(c.byte), c.sample) << int(c.byte);
        EXPECT_EQ(static_cast<std::uint16_t>(UlawToPcm(c.byte)), c.word) << int(c.byte);
    }
    // Beyond the table rows, all 256 byte values are checked, and none may decode to exactly 0.
    for (int b = 0; b < 256; ++b) EXPECT_NE(UlawToPcm(static_cast<std::uint8_t>(b)), 0) << b;
}

TEST(Ulaw, ConvertsEveryByteAfterTheHeader) {
    TempDir dir;
    std::vector<std::uint8_t> raw(1000);
    // 7 and 256 share no factor, so i * 7 mod 256 passes through all 256 byte values in each run
    // of 256 indices, and the 1000 bytes cover every value.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7);
    WriteBytes(dir / "kick.bin", raw);
    ASSERT_TRUE(ConvertUlawFile(dir / "kick.bin", dir / "kick.wav", 24000));

    auto wav = ReadBytes(dir / "kick.wav");
    // 1000 input bytes give 44 header bytes plus 1000 * 2 sample bytes.
    ASSERT_EQ(wav.size(), 2044u);
    auto header = WavHeader44(24000, 2000);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), wav.begin()));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        ASSERT_EQ(Le16(wav, 44 + 2 * i), static_cast<std::uint16_t>(UlawToPcm(raw[i]))) << i;
    }
}

TEST(Ulaw, EmptyInputGivesBareHeader) {
    TempDir dir;
    WriteBytes(dir / "empty.obj", {});
    ASSERT_TRUE(ConvertUlawFile(dir / "empty.obj", dir / "empty.wav", 31250));
    auto wav = ReadBytes(dir / "empty.wav");
    ASSERT_EQ(wav.size(), 44u);
    // With no data, the RIFF size is just the 36 header bytes after the first 8. The rate sits at
    // offset 24, and the data size at offset 40 is 0.
    EXPECT_EQ(Le32(wav, 4), 36u);
    EXPECT_EQ(Le32(wav, 24), 31250u);
    EXPECT_EQ(Le32(wav, 40), 0u);
}

TEST(Ulaw, MissingInputWritesNothing) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(test::Worked(ConvertUlawFile(dir / "none.bin", dir / "none.wav", 24000), &error));
    EXPECT_FALSE(test::Exists(dir / "none.wav"));
    EXPECT_NE(error.find(dir / "none.bin"), std::string::npos) << error;
}

TEST(Ulaw, InputOfTwoGibibytesIsRefusedRatherThanGivenALyingHeader) {
    TempDir dir;
    // Sparse: costs no disk. 2,147,483,630 bytes would need a RIFF size of 2^32 + 20.
    std::string big = dir / "huge.bin";
    WriteBytes(big, {});
    test::SetFileSize(big, 2147483630LL);
    std::string error;
    EXPECT_FALSE(test::Worked(ConvertUlawFile(big, dir / "huge.wav", 24000), &error));
    EXPECT_FALSE(test::Exists(dir / "huge.wav"));
    EXPECT_NE(error.find("huge.bin"), std::string::npos);
}

}  // namespace
}  // namespace brevik

namespace brevik {
namespace {

TEST(Ulaw, EndlessDeviceIsRefusedNotReadForever) {
    test::TempDir dir;
    std::string error;
    // /dev/zero never reaches end of file, so a converter that reads until EOF would not return; a
    // failure naming the device is expected instead, with no output file.
    EXPECT_FALSE(test::Worked(ConvertUlawFile("/dev/zero", dir / "z.wav", 24000), &error));
    EXPECT_NE(error.find("/dev/zero"), std::string::npos) << error;
    EXPECT_FALSE(test::Exists(dir / "z.wav"));
}

}  // namespace
}  // namespace brevik

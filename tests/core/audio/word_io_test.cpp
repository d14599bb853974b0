#include "core/audio/word_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "support/temp_dir.h"

namespace brevik {
namespace {

std::FILE* StreamOf(const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

TEST(WordIo, ReadWordReportsEndAndHalfWord) {
    std::FILE* f = StreamOf({0x34, 0x12, 0xAB});
    EXPECT_EQ(ReadWord(f, true), std::optional<std::uint16_t>(0x1234));
    EXPECT_EQ(ReadWord(f, true), std::nullopt);  // one byte left: no word, the byte is dropped
    EXPECT_EQ(ReadByte(f), std::nullopt);        // the odd byte was taken
    EXPECT_EQ(ReadWord(f, true), std::nullopt);  // nothing left
    std::fclose(f);
}

TEST(WordIo, ByteOrderFlag) {
    std::FILE* f = StreamOf({0x34, 0x12});
    EXPECT_EQ(ReadWord(f, false), std::optional<std::uint16_t>(0x3412));
    std::fclose(f);

    f = std::tmpfile();
    EXPECT_TRUE(WriteWord(f, 0xABCD, true));
    EXPECT_TRUE(WriteWord(f, 0x1ABCD, false));  // only the low 16 bits count
    EXPECT_TRUE(WriteByte(f, 0x1FF));           // only the low 8 bits count
    std::rewind(f);
    std::uint8_t b[5] = {};
    ASSERT_EQ(std::fread(b, 1, 5, f), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 5),
              (std::vector<std::uint8_t>{0xCD, 0xAB, 0xAB, 0xCD, 0xFF}));
    EXPECT_EQ(ReadByte(f), std::nullopt);
    std::fclose(f);
}

TEST(WordIo, WriteToAStreamOpenedForReadingFails) {
    test::TempDir dir;
    test::WriteBytes(dir / "read-only.bin", {});
    std::FILE* f = std::fopen((dir / "read-only.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);  // unbuffered: the failure shows at once
    EXPECT_FALSE(WriteByte(f, 1));
    EXPECT_FALSE(WriteWord(f, 1, true));
    std::fclose(f);
}

}  // namespace
}  // namespace brevik

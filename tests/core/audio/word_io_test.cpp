#include "core/audio/word_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace brevik {
namespace {

// 0xFF is a byte like any other, never taken for the end of the stream.
TEST(WordIo, ReadByteGivesEveryByteThenNothing) {
    const std::vector<std::uint8_t> bytes{0x00, 0x7F, 0x80, 0xFF};
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    for (std::uint8_t b : bytes) EXPECT_EQ(ReadByte(f), std::optional<std::uint8_t>(b));
    EXPECT_EQ(ReadByte(f), std::nullopt);
    EXPECT_EQ(ReadByte(f), std::nullopt);
    std::fclose(f);
}

}  // namespace
}  // namespace brevik

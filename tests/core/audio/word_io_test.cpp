#include "core/audio/word_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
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

TEST(WordIo, ReadWordReportsEndAndHalfWordAndLeavesZero) {
    std::FILE* f = StreamOf({0x34, 0x12, 0xAB});
    std::uint16_t w = 0xFFFF;
    EXPECT_EQ(ReadWord(f, w, true), 1);
    EXPECT_EQ(w, 0x1234);
    w = 0xFFFF;
    EXPECT_EQ(ReadWord(f, w, true), -2);  // one byte left
    EXPECT_EQ(w, 0);
    w = 0xFFFF;
    EXPECT_EQ(ReadWord(f, w, true), -1);  // nothing left
    EXPECT_EQ(w, 0);
    std::fclose(f);
}

TEST(WordIo, ByteOrderFlag) {
    std::FILE* f = StreamOf({0x34, 0x12});
    std::uint16_t w = 0;
    EXPECT_EQ(ReadWord(f, w, false), 1);
    EXPECT_EQ(w, 0x3412);
    std::fclose(f);

    f = std::tmpfile();
    EXPECT_EQ(WriteWord(f, 0xABCD, true), 0);
    EXPECT_EQ(WriteWord(f, 0x1ABCD, false), 0);  // only the low 16 bits count
    EXPECT_EQ(WriteByte(f, 0x1FF), 0);           // only the low 8 bits count
    std::rewind(f);
    std::uint8_t b[5] = {};
    ASSERT_EQ(std::fread(b, 1, 5, f), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 5),
              (std::vector<std::uint8_t>{0xCD, 0xAB, 0xAB, 0xCD, 0xFF}));
    std::uint8_t untouched = 7;
    EXPECT_EQ(ReadByte(f, untouched), -1);
    EXPECT_EQ(untouched, 7);
    std::fclose(f);
}

TEST(WordIo, WriteFailureIsReported) {
    // Streams that refuse every write: a full device, and a file opened for reading only.
    test::TempDir dir;
    test::WriteBytes(dir / "read-only.bin", {});
    const std::pair<const char*, std::string> refusing[] = {
#ifndef _WIN32
        {"wb", "/dev/full"},
#endif
        {"rb", dir / "read-only.bin"},
    };
    for (const auto& [mode, path] : refusing) {
        std::FILE* f = std::fopen(path.c_str(), mode);
        ASSERT_NE(f, nullptr) << path;
        std::setvbuf(f, nullptr, _IONBF, 0);  // unbuffered: the failure shows at once
        EXPECT_EQ(WriteByte(f, 1), -1) << path;
        EXPECT_EQ(WriteWord(f, 1, true), -1) << path;
        std::fclose(f);
    }
}

}  // namespace
}  // namespace brevik

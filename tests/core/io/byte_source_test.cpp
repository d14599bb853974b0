/*
 * Checks that FileSource and MemorySource give identical bytes through Read, however large each
 * request, and that a source that has ended keeps answering with zero bytes. ReadExactly and
 * ReadRest build on Read. The first fails, naming the source, when fewer bytes come than asked.
 * The second refuses an endless device past 64 MiB. FileSource::Open refuses a folder or a missing
 * path and says why.
 */
#include "core/io/byte_source.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// Reads in pieces of `piece` bytes until a short read, as readers do.
std::vector<std::uint8_t> ReadInPieces(ByteSource& source, std::size_t piece) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
        // Read returns how many bytes it placed; fewer than asked marks the end.
        Result<std::size_t> got = source.Read(buffer.data(), piece);
        EXPECT_TRUE(got) << got.error();
        if (!got) break;
        // The cast makes the count a signed iterator offset.
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(*got));
        if (*got < piece) break;
    }
    return bytes;
}

TEST(ByteSource, FileAndMemoryGiveTheSameBytesInAnyPieces) {
    TempDir dir;
    std::vector<std::uint8_t> content(70000);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
    test::WriteBytes(dir / "a.bin", content);
    // Traced for 70000 bytes: 1 gives 70000 full reads and a last read of 0, 44 gives 1590 full
    // reads and a last of 40, 65536 gives one full read then 4464, and 100000 ends at its first
    // read of 70000.
    for (std::size_t piece : {1u, 44u, 65536u, 100000u}) {
        SCOPED_TRACE(piece);
        FileSource file;
        ASSERT_TRUE(file.Open(dir / "a.bin"));
        EXPECT_TRUE(file.SizeKnown());
        EXPECT_EQ(file.Size(), content.size());
        EXPECT_EQ(file.Path(), dir / "a.bin");
        MemorySource memory(content, "a.bin");
        // The name given to a MemorySource is no path; ReadExactly shows it is used in messages.
        EXPECT_TRUE(memory.Path().empty());
        EXPECT_EQ(memory.Size(), content.size());
        EXPECT_EQ(ReadInPieces(file, piece), content);
        EXPECT_EQ(ReadInPieces(memory, piece), content);
    }
}

// 0xFF is a byte like any other, and once a source has ended every further read gives nothing.
TEST(ByteSource, AfterTheLastByteEveryReadGivesNothing) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes{0x00, 0x7F, 0x80, 0xFF};
    test::WriteBytes(dir / "a.bin", bytes);
    FileSource file;
    ASSERT_TRUE(file.Open(dir / "a.bin"));
    MemorySource memory(bytes, "a.bin");
    for (ByteSource* source :
         {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&memory)}) {
        std::uint8_t to[8] = {};
        // An 8-byte buffer for 4 bytes, so the first read is short and holds them all.
        const Result<std::size_t> got = source->Read(to, sizeof to);
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(std::vector<std::uint8_t>(to, to + *got), bytes);
        // Two more reads, and each must succeed with 0.
        for (int again = 0; again < 2; ++again) {
            const Result<std::size_t> none = source->Read(to, sizeof to);
            ASSERT_TRUE(none) << none.error();
            EXPECT_EQ(*none, 0u);
        }
    }
}

TEST(ByteSource, ReadExactlyNamesASourceThatEndsEarly) {
    const std::vector<std::uint8_t> three{1, 2, 3};
    MemorySource memory(three, "drop.wav");
    std::uint8_t to[4];
    // Four bytes are asked of a source holding three.
    const Status read = ReadExactly(memory, to, sizeof to);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error(), "Could not read all of drop.wav");
}

TEST(ByteSource, OpeningAFolderOrNothingSaysWhy) {
    TempDir dir;
    FileSource f;
    const Status folder = f.Open(dir.path());
    EXPECT_FALSE(folder);
    EXPECT_NE(folder.error().find("it is a folder"), std::string::npos) << folder.error();
    const Status none = f.Open(dir / "none.bin");
    EXPECT_FALSE(none);
    // rfind at position 0 checks that the message begins with the text.
    EXPECT_EQ(none.error().rfind("Could not open ", 0), 0u) << none.error();
}

#ifdef __linux__
TEST(ByteSource, EndlessDeviceIsCutOffWithAMessage) {
    FileSource f;
    ASSERT_TRUE(f.Open("/dev/zero"));
    EXPECT_FALSE(f.SizeKnown());
    std::vector<std::uint8_t> bytes;
    // /dev/zero never ends, so only the 64 MiB cap stops ReadRest.
    const Status read = ReadRest(f, bytes);
    EXPECT_FALSE(read);
    EXPECT_NE(read.error().find("/dev/zero"), std::string::npos) << read.error();
    EXPECT_NE(read.error().find("64 MiB"), std::string::npos) << read.error();
}
#endif

}  // namespace
}  // namespace brevik

/*
 * Checks the two ByteSink kinds, FileSink on disk and MemorySink in memory, through the same Open,
 * Write, Commit sequence. A FileSink's bytes appear at its path only after Commit. One destroyed
 * without Commit leaves neither the target nor any other entry in the folder. A FileSink whose
 * path is among its inputs refuses Open, Write and Commit, naming the file. On Linux a write to a
 * full device fails by Commit at the latest.
 */
#include "core/io/byte_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// Content of a file already at the output path, so any early or partial overwrite shows as a
// difference.
const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};

// Pieces of every size a writer hands over, 0xFF and NUL among the bytes.
std::vector<std::vector<std::uint8_t>> Pieces() {
    std::vector<std::uint8_t> large(70000);
    // Seven is odd, so i * 7 cut to a byte runs through all 256 values every 256 bytes: i = 73
    // gives 511, which becomes 0xFF.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    // The empty piece checks that a zero-length Write succeeds and adds nothing between its
    // neighbours.
    return {{0x00, 0xFF}, {}, large, {0x52}};
}

std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> all;
    for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

TEST(ByteSink, FileAndMemoryHoldTheSameBytesOnlyOnceCommitted) {
    TempDir dir;
    test::WriteBytes(dir / "out.bin", kOld);
    // The empty list is the inputs this sink must not replace.
    FileSink file(dir / "out.bin", {});
    MemorySink memory("out.bin");
    EXPECT_EQ(file.Name(), dir / "out.bin");
    EXPECT_EQ(memory.Name(), "out.bin");
    // Both sinks get the same calls through the base type.
    for (ByteSink* sink : {static_cast<ByteSink*>(&file), static_cast<ByteSink*>(&memory)}) {
        ASSERT_TRUE(sink->Open());
        for (const auto& piece : Pieces()) ASSERT_TRUE(sink->Write(piece));
    }
    // Until the commit the old file stands as it was.
    EXPECT_EQ(test::ReadBytes(dir / "out.bin"), kOld);
    ASSERT_TRUE(file.Commit());
    ASSERT_TRUE(memory.Commit());
    EXPECT_EQ(test::ReadBytes(dir / "out.bin"), Joined(Pieces()));
    EXPECT_EQ(memory.Bytes(), Joined(Pieces()));
    // Take hands the bytes over and leaves the sink empty, as the next check shows.
    EXPECT_EQ(memory.Take(), Joined(Pieces()));
    EXPECT_TRUE(memory.Bytes().empty());
}

TEST(ByteSink, AFileSinkThatIsNeverCommittedLeavesNothingBehind) {
    TempDir dir;
    test::WriteBytes(dir / "old.bin", kOld);
    for (const std::string& name : {std::string("old.bin"), std::string("new.bin")}) {
        SCOPED_TRACE(name);
        {
            // The block ends before any Commit, so destruction alone must discard what was
            // written.
            FileSink file(dir / name, {});
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Write(Joined(Pieces())));
        }
        EXPECT_FALSE(test::Exists(dir / "new.bin"));
        EXPECT_EQ(test::ReadBytes(dir / "old.bin"), kOld);
    }
    // Only old.bin is left, so no temporary file outlives the uncommitted sinks.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.bin"});
}

TEST(ByteSink, AFileSinkNeverReplacesAnInputAndWritesNothingUnopened) {
    TempDir dir;
    test::WriteBytes(dir / "in.wav", kOld);
    // The output path is also listed as an input.
    FileSink file(dir / "in.wav", {dir / "in.wav"});
    const Status opened = file.Open();
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("in.wav"), std::string::npos) << opened.error();
    const Status written = file.Write(kOld);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("in.wav"), std::string::npos) << written.error();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(test::ReadBytes(dir / "in.wav"), kOld);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.wav"});
}

#ifdef __linux__
// A full disk shows at the write that did not fit, or at the latest at the commit, and names
// the output either way.
TEST(ByteSink, AWriteThatDoesNotFitNamesTheOutput) {
    // On Linux every write to /dev/full fails with "No space left on device".
    FileSink full("/dev/full", {});
    ASSERT_TRUE(full.Open());
    Status status = full.Write(std::vector<std::uint8_t>(1 << 20, 0x55));
    // A sink may hold the megabyte back until Commit, so the failure is looked for there when
    // Write passed.
    if (status) status = full.Commit();
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().find("/dev/full"), std::string::npos) << status.error();
    EXPECT_NE(status.error().find("No space left"), std::string::npos) << status.error();
}
#endif

}  // namespace
}  // namespace brevik

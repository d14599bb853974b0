/*
 * Checks InputFile. Open reports failure through an out-string, IsRegular and Size describe the
 * opened file, and ReadRest reads to the end. For /dev/zero, which is not regular and never ends,
 * ReadRest gives up with a message naming the path and 64 MiB.
 */
#include "core/io/input_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

TEST(InputFile, ReadsAStreamToItsEnd) {
    TempDir dir;
    test::WriteBytes(dir / "a.bin", {1, 2, 3});
    InputFile f;
    std::string error;
    ASSERT_TRUE(f.Open(dir / "a.bin", &error)) << error;
    EXPECT_TRUE(f.IsRegular());
    EXPECT_EQ(f.Size(), 3u);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(f.ReadRest(bytes, &error)) << error;
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(f.ReadFailed());
}

#ifdef __linux__
TEST(InputFile, EndlessDeviceIsCutOffWithAMessage) {
    InputFile f;
    std::string error;
    ASSERT_TRUE(f.Open("/dev/zero", &error)) << error;
    EXPECT_FALSE(f.IsRegular());
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(f.ReadRest(bytes, &error));
    EXPECT_NE(error.find("/dev/zero"), std::string::npos) << error;
    EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
}
#endif

}  // namespace
}  // namespace brevik

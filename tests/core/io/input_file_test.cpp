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

TEST(InputFile, FolderIsNamedAsOne) {
    TempDir dir;
    InputFile f;
    std::string error;
    EXPECT_FALSE(f.Open(dir.path(), &error));
    EXPECT_NE(error.find(dir.path()), std::string::npos) << error;
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

#ifdef __linux__
// Reading a process's own memory from its start fails with an I/O error: a real read error,
// which must never pass for the end of the file.
TEST(InputFile, ReadErrorIsAFailureNamingTheFile) {
    InputFile f;
    std::string error;
    ASSERT_TRUE(f.Open("/proc/self/mem", &error)) << error;
    std::uint8_t byte = 0;
    EXPECT_EQ(std::fread(&byte, 1, 1, f.Stream()), 0u);
    EXPECT_TRUE(f.ReadFailed());
    EXPECT_NE(f.ReadErrorText().find("Could not read /proc/self/mem: "), std::string::npos)
        << f.ReadErrorText();

    ASSERT_TRUE(f.Open("/proc/self/mem", &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(f.ReadRest(bytes, &error));
    EXPECT_NE(error.find("/proc/self/mem"), std::string::npos) << error;
}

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

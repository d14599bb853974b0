/*
 * Tests that BuildVastbankImage joins four 524,288-byte bank images, in order, into one
 * 2,097,152-byte file. Its progress callback reports each bank by number and path. A missing,
 * short or folder bank makes the build fail, after the callback has named that bank. On failure,
 * an existing output keeps its bytes and no other file is left behind.
 */
#include "core/eprom/vastbank.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;

// Returns bank number quarter of a joined image; quarter 3 covers bytes 1,572,864 to 2,097,151.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& b, std::size_t quarter) {
    return {b.begin() + quarter * 524288, b.begin() + (quarter + 1) * 524288};
}

TEST(Vastbank, FourBanksAreCopiedByteForByteInOrder) {
    TempDir dir;
    BankPaths banks;
    for (int i = 0; i < 4; ++i) {
        banks[i] = dir / ("bank " + std::to_string(i + 1) + ".bin");
        test::WriteBytes(banks[i], test::PatternImage(static_cast<std::uint8_t>(i + 1)));
    }
    // A longer file gives its first 524,288 bytes.
    auto longer = test::PatternImage(4, 524288 + 1000);
    test::WriteBytes(banks[3], longer);
    std::vector<std::string> progress;
    // The callback gets the bank's 1-based number and its path.
    ASSERT_TRUE(BuildVastbankImage(dir / "vast.bin", banks, [&](int n, const std::string& p) {
        progress.push_back(VastbankProgressText(n, p));
    }));
    auto out = ReadBytes(dir / "vast.bin");
    ASSERT_EQ(out.size(), 2097152u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Slice(out, i), test::PatternImage(static_cast<std::uint8_t>(i + 1)));
    EXPECT_EQ(Slice(out, 3), std::vector<std::uint8_t>(longer.begin(), longer.begin() + 524288));
    EXPECT_EQ(progress, (std::vector<std::string>{"File 1: " + banks[0], "File 2: " + banks[1],
                                                  "File 3: " + banks[2], "File 4: " + banks[3]}));
}

TEST(Vastbank, SameFileInEveryBank) {
    TempDir dir;
    test::WriteBytes(dir / "one.bin", test::PatternImage(9));
    // The same path four times is accepted and gives four identical copies.
    BankPaths banks{dir / "one.bin", dir / "one.bin", dir / "one.bin", dir / "one.bin"};
    ASSERT_TRUE(BuildVastbankImage(dir / "vast.bin", banks, nullptr));
    auto out = ReadBytes(dir / "vast.bin");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Slice(out, i), test::PatternImage(9));
}

TEST(Vastbank, VanishedOrShortBankFailsAndLeavesNoPartialFile) {
    TempDir dir;
    test::WriteBytes(dir / "good.bin", test::PatternImage(1));
    test::WriteBytes(dir / "short.bin", test::PatternImage(1, 524287));
    test::WriteBytes(dir / "old.bin", {1, 2, 3});
    struct Case {
        BankPaths banks;
        int failingBank;
    };
    // failingBank is 1-based like the callback's number; the third case passes the folder itself
    // as bank 1.
    const Case cases[] = {
        {{dir / "good.bin", dir / "good.bin", dir / "gone.bin", dir / "good.bin"}, 3},
        {{dir / "good.bin", dir / "short.bin", dir / "good.bin", dir / "good.bin"}, 2},
        {{dir.path(), dir / "good.bin", dir / "good.bin", dir / "good.bin"}, 1},
    };
    for (const Case& c : cases) {
        int lastStarted = 0;
        std::string error;
        EXPECT_FALSE(
            test::Worked(BuildVastbankImage(dir / "old.bin", c.banks,
                                            [&](int n, const std::string&) { lastStarted = n; }),
                         &error));
        EXPECT_EQ(lastStarted, c.failingBank);
        // The error names the failing bank's path.
        EXPECT_NE(error.find(c.banks[c.failingBank - 1]), std::string::npos) << error;
        // The existing output keeps its three bytes, since a failed build does not replace it.
        EXPECT_EQ(ReadBytes(dir / "old.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
    }
    // No temporary file is left in the folder either.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"good.bin", "old.bin", "short.bin"}));
}

}  // namespace
}  // namespace brevik

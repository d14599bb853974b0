#include "core/audio/sample_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "core/audio/code_inverse.h"
#include "core/audio/sample_code.h"

namespace brevik {
namespace {

// The slow way: every code 0..4095, decoded, searched in full for each sample.
struct SlowNearest {
    std::vector<int> decoded;  // by code
    SlowNearest() {
        for (int code = 0; code <= 4095; ++code) {
            decoded.push_back(DecodeSample(static_cast<std::uint16_t>(code)));
        }
    }
    // The level nearest pcm, ties to the smaller magnitude.
    int Level(int pcm) const {
        int best = decoded[0];
        for (int level : decoded) {
            const int d = std::abs(level - pcm);
            const int bestD = std::abs(best - pcm);
            if (d < bestD || (d == bestD && std::abs(level) < std::abs(best))) best = level;
        }
        return best;
    }
    // The fixed code of a level: the lowest code the original encoder writes that plays it,
    // else the lowest code that plays it.
    int FixedCode(int level) const {
        int anyCode = -1;
        for (int code = 0; code <= 4095; ++code) {
            if (decoded[static_cast<std::size_t>(code)] != level) continue;
            if (IsEncoderCode(static_cast<std::uint16_t>(code))) return code;
            if (anyCode < 0) anyCode = code;
        }
        return anyCode;
    }
};

TEST(SampleEncoding, NearestEncoderWritesTheNearestLevelForEveryInput) {
    const SlowNearest slow;
    std::vector<std::uint8_t> block;
    std::vector<std::uint16_t> expected;
    for (int pcm = -32768; pcm <= 32767; ++pcm) {
        const int level = slow.Level(pcm);
        const auto code = static_cast<std::uint16_t>(slow.FixedCode(level));
        ASSERT_EQ(EncodeSampleNearest(static_cast<std::int16_t>(pcm)), code) << "sample " << pcm;
        ASSERT_EQ(DecodeSample(code), level);
        expected.push_back(code);
        const auto word = static_cast<std::uint16_t>(pcm);
        block.push_back(static_cast<std::uint8_t>(word & 0xFF));
        block.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    // The block encoder gives the same codes, low byte first, and tells that it clips.
    EXPECT_TRUE(EncodeSamplesInPlace(block.data(), expected.size(), SampleEncoding::Nearest));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(block[2 * i] | (block[2 * i + 1] << 8), expected[i]) << "index " << i;
    }
}

TEST(SampleEncoding, NearestCodesAreOnePerLevelAndDecodeToThemselvesAgain) {
    std::set<int> levels;
    int written = 0;
    for (int word = 0; word < 65536; ++word) {
        if (!IsNearestCode(static_cast<std::uint16_t>(word))) continue;
        ++written;
        ASSERT_LE(word, 4095);
        const int level = DecodeSample(static_cast<std::uint16_t>(word));
        EXPECT_TRUE(levels.insert(level).second) << "two codes for level " << level;
        // A level played back and encoded again gives the same code: an image built this way
        // can be opened and built again byte for byte.
        EXPECT_EQ(EncodeSampleNearest(static_cast<std::int16_t>(level)), word);
    }
    EXPECT_EQ(written, 1254);
}

TEST(SampleEncoding, NearestKeepsWhatTheOriginalLosesAndNeverLosesMore) {
    struct Case {
        int pcm;
        int original;  // what the original encoder's code plays as
        int nearest;
    };
    // Values an owner hears: small steps lost near silence, a whole level lost higher up.
    const Case cases[] = {
        {0, 0, 0},          {-16, 0, -16},         {16, 16, 16},          {1664, 1648, 1664},
        {1670, 1648, 1664}, {20000, 19904, 20016}, {32767, 32576, 32576}, {-32768, -32560, -32560},
    };
    for (const Case& c : cases) {
        const auto pcm = static_cast<std::int16_t>(c.pcm);
        EXPECT_EQ(DecodeSample(EncodeSample(pcm)), c.original) << c.pcm;
        EXPECT_EQ(DecodeSample(EncodeSampleNearest(pcm)), c.nearest) << c.pcm;
    }
    for (int pcm = -32768; pcm <= 32767; ++pcm) {
        const auto s = static_cast<std::int16_t>(pcm);
        ASSERT_LE(std::abs(DecodeSample(EncodeSampleNearest(s)) - pcm),
                  std::abs(DecodeSample(EncodeSample(s)) - pcm))
            << pcm;
    }
}

TEST(SampleEncoding, NamesReadInAnyCaseAndNothingElse) {
    EXPECT_EQ(EncodingNamed("original"), SampleEncoding::Original);
    EXPECT_EQ(EncodingNamed("Nearest"), SampleEncoding::Nearest);
    EXPECT_EQ(EncodingNamed("NEAREST"), SampleEncoding::Nearest);
    for (const char* other : {"", "near", "nearest ", "shaped", "0"}) {
        EXPECT_FALSE(EncodingNamed(other)) << other;
    }
    EXPECT_EQ(EncodingName(SampleEncoding::Nearest), "nearest");
    EXPECT_EQ(EncodingName(kDefaultEncoding), "original");
}

}  // namespace
}  // namespace brevik

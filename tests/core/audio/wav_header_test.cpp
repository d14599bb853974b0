/*
 * Checks that WavHeader44 lays out a 44-byte mono 16-bit PCM WAV header, with only the rate and
 * sizes taken from its arguments.
 */
#include "core/audio/wav_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace brevik {
namespace {

using test::Le16;
using test::Le32;

TEST(WavHeader, FieldsAreLittleEndianAndOnlyRateAndSizesVary) {
    auto h = WavHeader44(24000, 2000);
    std::vector<std::uint8_t> b(h.begin(), h.end());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The derived fields are a RIFF size of 2000 + 36, a byte rate of 24000 * 2 = 48000, and a
    // block align of 2.
    EXPECT_EQ(Le32(b, 4), 2036u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(Le16(b, 20), 1);
    EXPECT_EQ(Le16(b, 22), 1);
    EXPECT_EQ(Le32(b, 24), 24000u);
    EXPECT_EQ(Le32(b, 28), 48000u);
    EXPECT_EQ(Le16(b, 32), 2);
    EXPECT_EQ(Le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(Le32(b, 40), 2000u);
}

}  // namespace
}  // namespace brevik

/*
 * Checks the 12-bit sample code against exact integer reference formulas. PCM maps to an offset
 * around 2048 in steps of 16. Offsets above 2048 map to codes from 2688, and offsets below map to
 * codes from 640, each by adding floor(128 * log2(distance)). Codes decode back through
 * floor(2^(k/128)). The reference helpers get these floors from big-integer powers, so floating
 * rounding cannot hide an off-by-one. The tests sweep every PCM input and every 16-bit word, and
 * pin worked values for encoding, decoding and the round trip.
 */
#include "core/audio/sample_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace brevik {
namespace {

// Independent slow formulas, exact by integer arithmetic: floor(128 * log2(d)) is
// floor(log2(d^128)), which is the bit length of d^128 minus one.
int BitLengthOfPower128(std::uint32_t d) {
    // The limbs hold d^128 little-endian in 32-bit words, starting from 1. Each of the 128 passes
    // multiplies every limb by d and carries the high half into the next limb.
    std::vector<std::uint32_t> limbs{1};
    for (int i = 0; i < 128; ++i) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs) {
            std::uint64_t v = static_cast<std::uint64_t>(limb) * d + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        // A carry left over after the top limb becomes a new limb, so the number grows as far as
        // it needs to.
        if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    // The bit length is 32 for each lower limb plus the bits of the top limb. For d = 8, 8^128 =
    // 2^384 has bit length 385, so SlowLogTerm gives exactly 384.
    int bits = 32 * static_cast<int>(limbs.size() - 1);
    for (std::uint32_t top = limbs.back(); top; top >>= 1) ++bits;
    return bits;
}

int SlowLogTerm(std::uint32_t d) {
    return BitLengthOfPower128(d) - 1;
}

bool IsPowerOfTwo(std::uint32_t m) {
    // True for a nonzero value with a single bit set. m^128 is a power of two exactly when m is.
    return m && !(m & (m - 1));
}

// floor(2^(k/128)): the largest m with m^128 <= 2^k.
std::uint32_t SlowFloorPow2(int k) {
    // fits(m) asks whether m^128 <= 2^k. If floor(log2(m^128)) is below k, m always fits. If it
    // equals k, m fits only when m^128 is exactly 2^k.
    auto fits = [k](std::uint32_t m) {
        int t = SlowLogTerm(m);
        return t < k || (t == k && IsPowerOfTwo(m));
    };
    // The long-double estimate may be one off in either direction. The two loops walk it down and
    // then up to the exact largest fitting m.
    auto m = static_cast<std::uint32_t>(std::pow(2.0L, k / 128.0L));
    while (m > 1 && !fits(m)) --m;
    while (fits(m + 1)) ++m;
    return m;
}

int SlowPcmToOffset(int s) {
    // -32768 is handled as -32767, so its offset is 1 rather than 0, and offsets stay within
    // 1..4095.
    if (s == -32768) s = -32767;
    // Division truncates toward zero, so -15..15 all land on 2048. Worked: 100 gives 2054 and
    // -1000 gives 1986.
    return s >= 0 ? 2048 + s / 16 : 2048 - (-s) / 16;
}

TEST(SampleCode, EncoderMatchesExactFormulaForAllPcmInputs) {
    // Offsets run 1..4095, so distances from 2048 stay within 1..2047 and the table covers every
    // term the loop looks up.
    std::vector<int> termOf(2048);
    for (std::uint32_t d = 1; d < 2048; ++d) termOf[d] = SlowLogTerm(d);
    // Every input once more as a block, low byte first, as the image builder encodes a slot.
    std::vector<std::uint8_t> block;
    for (int s = -32768; s <= 32767; ++s) {
        block.push_back(static_cast<std::uint8_t>(s & 0xFF));
        block.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    // The block holds 32767 and -32768, so the call must report a sample at full scale.
    EXPECT_TRUE(EncodeSamplesInPlace(block.data(), block.size() / 2));
    for (int s = -32768; s <= 32767; ++s) {
        int offset = SlowPcmToOffset(s);
        // Worked: PCM 100 has distance 6, and floor(128 * log2 6) = 330, giving code 3018. PCM
        // -1000 has distance 62 and term 762, giving code 1402.
        int expected = offset == 2048  ? 0
                       : offset > 2048 ? 2688 + termOf[offset - 2048]
                                       : 640 + termOf[2048 - offset];
        auto pcm = static_cast<std::int16_t>(s);
        ASSERT_EQ(PcmToOffset(pcm), offset) << "PCM " << s;
        ASSERT_EQ(OffsetToCode(PcmToOffset(pcm)), expected) << "PCM " << s;
        ASSERT_EQ(EncodeSample(pcm), expected) << "PCM " << s;
        std::size_t at = 2 * static_cast<std::size_t>(s + 32768);
        ASSERT_EQ(block[at] | (block[at + 1] << 8), expected) << "PCM " << s << " in a block";
        // The largest code is 2688 + floor(128 * log2 2047) = 2688 + 1407 = 4095.
        ASSERT_LT(expected, 4096);
    }
}

TEST(SampleCode, BlockTellsWhetherAnySampleIsAtFullScale) {
    struct Case {
        std::int16_t pcm;
        bool clips;
    };
    // Only 32767, -32767 and -32768 count as full scale here. One step inside either end does not.
    const Case cases[] = {{0, false},      {32766, false}, {32767, true},
                          {-32766, false}, {-32767, true}, {-32768, true}};
    for (const Case& c : cases) {
        // The outer samples are 16 (0x0010) and -16 (0xFFF0), neither at full scale, so the return
        // value can only come from the middle sample.
        std::uint8_t bytes[6] = {0x10,
                                 0x00,
                                 static_cast<std::uint8_t>(c.pcm & 0xFF),
                                 static_cast<std::uint8_t>((c.pcm >> 8) & 0xFF),
                                 0xF0,
                                 0xFF};
        EXPECT_EQ(EncodeSamplesInPlace(bytes, 3), c.clips) << c.pcm;
        EXPECT_EQ(bytes[2] | (bytes[3] << 8), OffsetToCode(PcmToOffset(c.pcm))) << c.pcm;
    }
}

TEST(SampleCode, EncoderWorkedValues) {
    struct Case {
        int pcm, offset, code;
    };
    const Case cases[] = {
        {0, 2048, 0},         {15, 2048, 0},       {16, 2049, 2688},    {32, 2050, 2816},
        {48, 2051, 2890},     {100, 2054, 3018},   {256, 2064, 3200},   {1000, 2110, 3450},
        {4096, 2304, 3712},   {16384, 3072, 3968}, {32767, 4095, 4095}, {-1, 2048, 0},
        {-15, 2048, 0},       {-16, 2047, 640},    {-32, 2046, 768},    {-1000, 1986, 1402},
        {-16384, 1024, 1920}, {-32767, 1, 2047},   {-32768, 1, 2047},
    };
    for (const Case& c : cases) {
        auto pcm = static_cast<std::int16_t>(c.pcm);
        EXPECT_EQ(PcmToOffset(pcm), c.offset) << "PCM " << c.pcm;
        EXPECT_EQ(OffsetToCode(PcmToOffset(pcm)), c.code) << "PCM " << c.pcm;
    }
}

TEST(SampleCode, PowersOfTwoOfTheDistanceAreExact) {
    EXPECT_EQ(OffsetToCode(2056), 3072);  // d = 8: 128 * 3, not 383
    EXPECT_EQ(OffsetToCode(2040), 1024);
    EXPECT_EQ(OffsetToCode(2049), 2688);
    EXPECT_EQ(OffsetToCode(0), 2048);  // d = 2048, never produced by the encoder
}

TEST(SampleCode, DecoderWorkedValues) {
    struct Case {
        int code, offset, pcm;
    };
    const Case cases[] = {
        {0, 2048, 0},         {639, 2048, 0},     {640, 2047, 0},    {700, 2047, 0},
        {768, 2046, -16},     {896, 2044, -48},   {1000, 2041, -96}, {1280, 2016, -496},
        {1920, 1024, -16368}, {2047, 12, -32560}, {2048, 2048, 0},   {2687, 2048, 0},
        {2688, 2049, 16},     {2816, 2050, 32},   {3000, 2053, 80},  {3968, 3072, 16384},
        {4095, 4084, 32576},
    };
    // Codes 0..639 and 2048..2687 decode to offset 2048. On the low side the PCM counts from 2047,
    // so code 640 (offset 2047) plays as 0, and PCM -16 does not survive a round trip.
    for (const Case& c : cases) {
        auto offset = CodeToOffset(static_cast<std::uint16_t>(c.code));
        EXPECT_EQ(offset, c.offset) << "code " << c.code;
        EXPECT_EQ(OffsetToPcm(offset), c.pcm) << "code " << c.code;
    }
}

TEST(SampleCode, RoundTripWorkedValues) {
    struct Case {
        int pcmIn, code, offset, pcmOut;
    };
    const Case cases[] = {
        {16, 2688, 2049, 16},       {-16, 640, 2047, 0},          {32, 2816, 2050, 32},
        {-32, 768, 2046, -16},      {1000, 3450, 2109, 976},      {-1000, 1402, 1987, -960},
        {16384, 3968, 3072, 16384}, {-16384, 1920, 1024, -16368}, {32767, 4095, 4084, 32576},
        {-32767, 2047, 12, -32560},
    };
    for (const Case& c : cases) {
        auto code = OffsetToCode(PcmToOffset(static_cast<std::int16_t>(c.pcmIn)));
        EXPECT_EQ(code, c.code) << "PCM " << c.pcmIn;
        EXPECT_EQ(CodeToOffset(code), c.offset) << "PCM " << c.pcmIn;
        EXPECT_EQ(OffsetToPcm(CodeToOffset(code)), c.pcmOut) << "PCM " << c.pcmIn;
    }
}

TEST(SampleCode, DecoderIsExactFloorOfPowerOfTwoForEveryEncoderCode) {
    // Code 640 + k decodes to 2048 - floor(2^(k/128)), and code 2688 + k to 2048 plus that floor.
    // Worked: code 4095 is k = 1407, the floor is 2036, the offset 4084 and the PCM 32576.
    for (int c = 640; c <= 2047; ++c) {
        ASSERT_EQ(CodeToOffset(static_cast<std::uint16_t>(c)), 2048 - SlowFloorPow2(c - 640))
            << "code " << c;
    }
    for (int c = 2688; c <= 4095; ++c) {
        ASSERT_EQ(CodeToOffset(static_cast<std::uint16_t>(c)), 2048 + SlowFloorPow2(c - 2688))
            << "code " << c;
    }
}

TEST(SampleCode, WordsTheEncoderNeverWritesDecodeWithoutFailing) {
    // Words above 4095 lie outside the encoder's range. These values pin what the decoder gives
    // for them.
    EXPECT_EQ(CodeToOffset(4096), 4096);
    EXPECT_EQ(CodeToOffset(5000), 13654);
    for (int c : {7680, 10000, 19071, 19072, 30000, 65535}) {
        EXPECT_EQ(CodeToOffset(static_cast<std::uint16_t>(c)), 2048) << "code " << c;
    }
    // Every word decodes (the sanitizers catch an out-of-range conversion), and the lookup
    // the slots are decoded with gives what the formula gives, for every word.
    for (int c = 0; c <= 65535; ++c) {
        const auto code = static_cast<std::uint16_t>(c);
        ASSERT_EQ(DecodeSample(code), OffsetToPcm(CodeToOffset(code))) << "code " << c;
    }
    EXPECT_EQ(DecodeSample(0), 0);
    EXPECT_EQ(DecodeSample(2688), 16);
    EXPECT_EQ(DecodeSample(640 + 128), -16);
}

TEST(SampleCode, OffsetToPcmCountsNegativeSideFrom2047) {
    EXPECT_EQ(OffsetToPcm(2047), 0);
    EXPECT_EQ(OffsetToPcm(2048), 0);
    EXPECT_EQ(OffsetToPcm(2049), 16);
    EXPECT_EQ(OffsetToPcm(2046), -16);
    // Distance times 16, counted from 2047 on the low side: offset 0 gives -2047 * 16 = -32752.
    EXPECT_EQ(OffsetToPcm(0), -32752);
    EXPECT_EQ(OffsetToPcm(4095), 32752);
}

}  // namespace
}  // namespace brevik

#include "core/audio/code_inverse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "core/audio/sample_code.h"

namespace brevik {
namespace {

int Encode(int pcm) {
    return OffsetToCode(PcmToOffset(static_cast<std::int16_t>(pcm)));
}

// Everything below is worked out by brute force over all 65,536 PCM inputs, apart from the
// table under test.
struct Brute {
    std::vector<bool> written = std::vector<bool>(65536, false);
    // per word: the smallest distance from an input encoding to it to its decoded PCM level
    std::vector<int> nearest = std::vector<int>(65536, std::numeric_limits<int>::max());
    Brute() {
        for (int pcm = -32768; pcm <= 32767; ++pcm) {
            const int word = Encode(pcm);
            written[static_cast<std::size_t>(word)] = true;
            const int decoded = OffsetToPcm(CodeToOffset(static_cast<std::uint16_t>(word)));
            int& n = nearest[static_cast<std::size_t>(word)];
            n = std::min(n, std::abs(pcm - decoded));
        }
    }
};

const Brute& Truth() {
    static const Brute brute;
    return brute;
}

TEST(CodeInverse, TheEncoderWrites1257WordsAndOnly12SurviveDecodingAndEncoding) {
    int written = 0;
    int surviveRoundTrip = 0;
    for (int word = 0; word < 65536; ++word) {
        if (!Truth().written[static_cast<std::size_t>(word)]) continue;
        ++written;
        const int decoded = OffsetToPcm(CodeToOffset(static_cast<std::uint16_t>(word)));
        surviveRoundTrip += Encode(decoded) == word;
    }
    EXPECT_EQ(written, 1257);
    // Why a WAV made by decoding cannot rebuild an image: almost every word drifts.
    EXPECT_EQ(surviveRoundTrip, 12);
}

TEST(CodeInverse, EveryEncoderWordComesBackExactlyFromTheSampleNearestItsDecodedLevel) {
    for (int word = 0; word < 65536; ++word) {
        const auto w = static_cast<std::uint16_t>(word);
        const CodeSample sample = SampleForCode(w);
        ASSERT_EQ(IsEncoderCode(w), Truth().written[w]) << word;
        if (!Truth().written[w]) continue;
        ASSERT_TRUE(sample.exact) << word;
        ASSERT_EQ(Encode(sample.pcm), word) << word;
        const int decoded = OffsetToPcm(CodeToOffset(w));
        ASSERT_EQ(std::abs(sample.pcm - decoded), Truth().nearest[w]) << word;
    }
    EXPECT_EQ(SampleForCode(0).pcm, 0);
}

TEST(CodeInverse, OtherWordsBecomeTheEncoderWordNearestInDecodedLevel) {
    std::vector<int> encoderLevels;
    for (int word = 0; word < 65536; ++word) {
        if (Truth().written[static_cast<std::size_t>(word)]) {
            encoderLevels.push_back(CodeToOffset(static_cast<std::uint16_t>(word)));
        }
    }
    for (int word = 0; word < 65536; ++word) {
        const auto w = static_cast<std::uint16_t>(word);
        if (Truth().written[w]) continue;
        const CodeSample sample = SampleForCode(w);
        ASSERT_FALSE(sample.exact) << word;
        const int level = CodeToOffset(w);
        int best = std::numeric_limits<int>::max();
        for (int l : encoderLevels) best = std::min(best, std::abs(l - level));
        const int chosen = Encode(sample.pcm);
        ASSERT_EQ(std::abs(CodeToOffset(static_cast<std::uint16_t>(chosen)) - level), best) << word;
    }
    // Words that decode to the zero level become silence, not the step below it.
    EXPECT_EQ(Encode(SampleForCode(5).pcm), 0);
    EXPECT_EQ(Encode(SampleForCode(2100).pcm), 0);
}

}  // namespace
}  // namespace brevik

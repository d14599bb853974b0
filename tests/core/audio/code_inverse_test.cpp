#include "core/audio/code_inverse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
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

// The sample the machine's decoder makes of a word.
int Decoded(int word) {
    return OffsetToPcm(CodeToOffset(static_cast<std::uint16_t>(word)));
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

// The nearest an encoder word plays to `target`, by brute force over the samples every
// encoder word decodes to: the smallest distance to it, and among the words at that distance
// the smallest decoded magnitude.
struct Nearest {
    int distance = std::numeric_limits<int>::max();
    int magnitude = std::numeric_limits<int>::max();
};

Nearest NearestEncoderWordTo(const std::vector<int>& encoderDecoded, int target) {
    Nearest n;
    for (int decoded : encoderDecoded) {
        const int distance = std::abs(decoded - target);
        if (distance < n.distance || (distance == n.distance && std::abs(decoded) < n.magnitude)) {
            n = {distance, std::abs(decoded)};
        }
    }
    return n;
}

TEST(CodeInverse, OtherWordsBecomeTheEncoderWordThatPlaysNearestToThem) {
    // Foreign words decode to one of 4,096 samples at most; each is worked out once.
    std::vector<int> encoderDecoded;  // the sample each encoder word plays as
    for (int word = 0; word < 65536; ++word) {
        if (Truth().written[static_cast<std::size_t>(word)])
            encoderDecoded.push_back(Decoded(word));
    }
    std::map<int, Nearest> nearestTo;
    int foreign = 0;
    for (int word = 0; word < 65536; ++word) {
        const auto w = static_cast<std::uint16_t>(word);
        const CodeSample sample = SampleForCode(w);
        ASSERT_EQ(sample.exact, Truth().written[w]) << word;
        if (Truth().written[w]) continue;
        ++foreign;
        const int target = Decoded(word);
        auto at = nearestTo.find(target);
        if (at == nearestTo.end())
            at = nearestTo.emplace(target, NearestEncoderWordTo(encoderDecoded, target)).first;
        const int chosen = Encode(sample.pcm);
        ASSERT_TRUE(Truth().written[static_cast<std::size_t>(chosen)]) << word;
        ASSERT_EQ(std::abs(Decoded(chosen) - target), at->second.distance) << word;
        ASSERT_EQ(std::abs(Decoded(chosen)), at->second.magnitude) << word;
    }
    EXPECT_EQ(foreign, 65536 - 1257);
}

TEST(CodeInverse, ForeignWordsThatPlayAsSilenceBecomeSilence) {
    // Below the lowest code, between the two halves, next to 640 (which itself plays as
    // silence), above the top: all decode to 0, and so does word 0 itself, whose sample is 0.
    for (int word : {5, 2100, 641, 7132, 0x8000, 65535}) {
        ASSERT_EQ(Decoded(word), 0) << word;
        EXPECT_EQ(SampleForCode(static_cast<std::uint16_t>(word)).pcm, 0) << word;
    }
}

}  // namespace
}  // namespace brevik

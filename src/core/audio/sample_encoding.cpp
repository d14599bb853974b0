#include "core/audio/sample_encoding.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "core/audio/code_inverse.h"
#include "core/audio/sample_code.h"

namespace brevik {

namespace {

// The highest code the machine's sample code has: bits 12 to 15 are never set by any encoder
// of ours (only other tools write such words).
constexpr int kHighestCode = 4095;

struct Level {
    int pcm;             // what the machine plays
    std::uint16_t code;  // the one code written for it
};

// Every level the decoder gives a code of 0..4095, sorted, each with its fixed code.
std::vector<Level> Levels() {
    std::vector<Level> levels;
    for (int code = 0; code <= kHighestCode; ++code) {
        levels.push_back(
            {DecodeSample(static_cast<std::uint16_t>(code)), static_cast<std::uint16_t>(code)});
    }
    // By level; within a level the original encoder's codes first, then the lower code.
    std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) {
        if (a.pcm != b.pcm) return a.pcm < b.pcm;
        const bool aOriginal = IsEncoderCode(a.code);
        const bool bOriginal = IsEncoderCode(b.code);
        if (aOriginal != bOriginal) return aOriginal;
        return a.code < b.code;
    });
    levels.erase(std::unique(levels.begin(), levels.end(),
                             [](const Level& a, const Level& b) { return a.pcm == b.pcm; }),
                 levels.end());
    return levels;
}

struct NearestTables {
    std::array<std::uint16_t, 65536> codeOfWord{};  // indexed by the sample as unsigned
    std::array<bool, 65536> written{};              // the codes the encoder writes
};

NearestTables BuildNearest() {
    NearestTables t;
    const std::vector<Level> levels = Levels();
    for (const Level& level : levels) t.written[level.code] = true;
    // Walk the samples upwards with the first level at or above each.
    std::size_t above = 0;
    for (int pcm = -32768; pcm <= 32767; ++pcm) {
        while (above < levels.size() && levels[above].pcm < pcm) ++above;
        const Level* chosen = nullptr;
        if (above == levels.size()) {
            chosen = &levels.back();
        } else if (above == 0 || levels[above].pcm == pcm) {
            chosen = &levels[above];
        } else {
            const Level& up = levels[above];
            const Level& down = levels[above - 1];
            const int upDistance = up.pcm - pcm;
            const int downDistance = pcm - down.pcm;
            if (upDistance != downDistance) {
                chosen = upDistance < downDistance ? &up : &down;
            } else {
                chosen = std::abs(up.pcm) < std::abs(down.pcm) ? &up : &down;
            }
        }
        t.codeOfWord[static_cast<std::uint16_t>(pcm)] = chosen->code;
    }
    return t;
}

const NearestTables& Nearest() {
    static const NearestTables tables = BuildNearest();
    return tables;
}

}  // namespace

std::string_view EncodingName(SampleEncoding encoding) {
    return kEncodingNames[static_cast<std::size_t>(encoding)];
}

std::optional<SampleEncoding> EncodingNamed(std::string_view name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < std::size(kEncodingNames); ++i) {
        const std::string_view known = kEncodingNames[i];
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(),
                       [&](char a, char b) { return lower(a) == b; })) {
            return static_cast<SampleEncoding>(i);
        }
    }
    return std::nullopt;
}

std::uint16_t EncodeSampleNearest(std::int16_t pcm) {
    return Nearest().codeOfWord[static_cast<std::uint16_t>(pcm)];
}

bool IsNearestCode(std::uint16_t word) {
    return Nearest().written[word];
}

std::uint16_t EncodeSampleWith(SampleEncoding encoding, std::int16_t pcm) {
    return encoding == SampleEncoding::Nearest ? EncodeSampleNearest(pcm) : EncodeSample(pcm);
}

bool EncodeSamplesInPlace(std::uint8_t* bytes, std::size_t count, SampleEncoding encoding) {
    if (encoding == SampleEncoding::Original) return EncodeSamplesInPlace(bytes, count);
    bool clips = false;
    const std::uint16_t* codes = Nearest().codeOfWord.data();
    for (std::size_t i = 0; i < count; ++i, bytes += 2) {
        const auto word = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
        clips |= static_cast<std::uint16_t>(word - 0x7FFF) <= 2;
        const std::uint16_t code = codes[word];
        bytes[0] = static_cast<std::uint8_t>(code & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(code >> 8);
    }
    return clips;
}

}  // namespace brevik

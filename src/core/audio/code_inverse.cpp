#include "core/audio/code_inverse.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "core/audio/sample_code.h"

namespace brevik {

namespace {

constexpr int kWords = 65536;

int Encode(int pcm) {
    return OffsetToCode(PcmToOffset(static_cast<std::int16_t>(pcm)));
}

// PCM value of the level the machine's decoder gives a word.
int DecodedPcm(int word) {
    return OffsetToPcm(CodeToOffset(static_cast<std::uint16_t>(word)));
}

std::array<CodeSample, kWords> BuildTable() {
    // Every PCM input, encoded: the words the encoder writes, and for each the input closest
    // to its decoded level (the first such input on a tie, walking up from -32768).
    std::array<int, kWords> best{};
    std::array<int, kWords> bestDistance{};
    bestDistance.fill(std::numeric_limits<int>::max());
    for (int pcm = -32768; pcm <= 32767; ++pcm) {
        const int word = Encode(pcm);
        const int distance = std::abs(pcm - DecodedPcm(word));
        if (distance < bestDistance[static_cast<std::size_t>(word)]) {
            bestDistance[static_cast<std::size_t>(word)] = distance;
            best[static_cast<std::size_t>(word)] = pcm;
        }
    }
    std::vector<int> encoderWords;
    for (int word = 0; word < kWords; ++word) {
        if (bestDistance[static_cast<std::size_t>(word)] != std::numeric_limits<int>::max()) {
            encoderWords.push_back(word);
        }
    }
    // The encoder's words by the level the machine's decoder gives them; several words can
    // decode to the same level.
    std::vector<std::pair<int, int>> byLevel;  // (decoded level, word)
    for (int word : encoderWords) {
        byLevel.emplace_back(CodeToOffset(static_cast<std::uint16_t>(word)), word);
    }
    std::sort(byLevel.begin(), byLevel.end());
    // The encoder's words whose decoded level is nearest to `level`.
    auto nearestTo = [&](int level) {
        auto at = std::lower_bound(byLevel.begin(), byLevel.end(), std::make_pair(level, -1));
        int distance = std::numeric_limits<int>::max();
        if (at != byLevel.end()) distance = at->first - level;
        if (at != byLevel.begin()) distance = std::min(distance, level - std::prev(at)->first);
        std::vector<int> words;
        for (auto it = at; it != byLevel.end() && it->first - level == distance; ++it) {
            words.push_back(it->second);
        }
        for (auto it = at; it != byLevel.begin() && level - std::prev(it)->first == distance;
             --it) {
            words.push_back(std::prev(it)->second);
        }
        return words;
    };

    std::array<CodeSample, kWords> table{};
    for (int word = 0; word < kWords; ++word) {
        const auto w = static_cast<std::size_t>(word);
        if (bestDistance[w] != std::numeric_limits<int>::max()) {
            table[w] = {static_cast<std::int16_t>(best[w]), true};
            continue;
        }
        // A word the encoder never writes: the encoder's word nearest in decoded level, then
        // nearest in value, then the lower one.
        const std::vector<int> candidates =
            nearestTo(CodeToOffset(static_cast<std::uint16_t>(word)));
        int chosen = candidates.front();
        for (int candidate : candidates) {
            if (std::abs(candidate - word) < std::abs(chosen - word)) chosen = candidate;
        }
        table[w] = {static_cast<std::int16_t>(best[static_cast<std::size_t>(chosen)]), false};
    }
    return table;
}

const std::array<CodeSample, kWords>& Table() {
    static const std::array<CodeSample, kWords> table = BuildTable();
    return table;
}

}  // namespace

CodeSample SampleForCode(std::uint16_t word) {
    return Table()[word];
}

bool IsEncoderCode(std::uint16_t word) {
    return Table()[word].exact;
}

}  // namespace brevik

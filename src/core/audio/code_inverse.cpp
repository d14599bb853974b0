#include "core/audio/code_inverse.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdlib>
#include <iterator>
#include <optional>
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
    return DecodeSample(static_cast<std::uint16_t>(word));
}

// An encoder word with the sample the machine's decoder gives it; ordered by that sample,
// then by the magnitude of the word's own exact sample, then by word.
struct DecodedWord {
    int decoded;
    int exactMagnitude;
    int word;
    auto operator<=>(const DecodedWord&) const = default;
};

// The word in `byDecoded` (sorted, one per decoded sample) whose decoded sample is nearest
// `target`; on a tie the one nearer silence.
int NearestDecoded(const std::vector<DecodedWord>& byDecoded, int target) {
    auto above =
        std::lower_bound(byDecoded.begin(), byDecoded.end(), target,
                         [](const DecodedWord& entry, int value) { return entry.decoded < value; });
    if (above == byDecoded.begin()) return above->word;
    const auto below = std::prev(above);
    if (above == byDecoded.end()) return below->word;
    const int up = above->decoded - target;
    const int down = target - below->decoded;
    if (up != down) return up < down ? above->word : below->word;
    return std::abs(above->decoded) < std::abs(below->decoded) ? above->word : below->word;
}

// Every PCM input, encoded: for each word the encoder writes, the input closest to its decoded
// level (the first such input on a tie, walking up from -32768). Words the encoder never
// writes have no input. On the heap: the table is built on whatever thread first needs it.
std::vector<std::optional<int>> ClosestInputs() {
    std::vector<std::optional<int>> best(kWords);
    std::vector<int> bestDistance(kWords);
    for (int pcm = -32768; pcm <= 32767; ++pcm) {
        const auto word = static_cast<std::size_t>(Encode(pcm));
        const int distance = std::abs(pcm - DecodedPcm(static_cast<int>(word)));
        if (!best[word] || distance < bestDistance[word]) {
            bestDistance[word] = distance;
            best[word] = pcm;
        }
    }
    return best;
}

// One encoder word per decoded sample, sorted by that sample. Several words decode to the
// same sample (0 and 640 both play as silence); the one kept is the word whose own exact
// sample is smallest in magnitude, then the lower word, so silence stays silence.
std::vector<DecodedWord> EncoderWordsByDecoded(const std::vector<std::optional<int>>& best) {
    std::vector<DecodedWord> byDecoded;
    for (int word = 0; word < kWords; ++word) {
        const std::optional<int>& input = best[static_cast<std::size_t>(word)];
        if (input) byDecoded.push_back({DecodedPcm(word), std::abs(*input), word});
    }
    std::sort(byDecoded.begin(), byDecoded.end());
    byDecoded.erase(std::unique(byDecoded.begin(), byDecoded.end(),
                                [](const DecodedWord& a, const DecodedWord& b) {
                                    return a.decoded == b.decoded;
                                }),
                    byDecoded.end());
    return byDecoded;
}

std::array<CodeSample, kWords> BuildTable() {
    const std::vector<std::optional<int>> best = ClosestInputs();
    const std::vector<DecodedWord> byDecoded = EncoderWordsByDecoded(best);
    std::array<CodeSample, kWords> table{};
    for (int word = 0; word < kWords; ++word) {
        const std::optional<int>& input = best[static_cast<std::size_t>(word)];
        if (input) {
            table[static_cast<std::size_t>(word)] = {static_cast<std::int16_t>(*input), true};
            continue;
        }
        // A word the encoder never writes plays as whatever the decoder makes of it, which for
        // words above 4095 can be anywhere in the PCM range: the encoder's word that plays
        // nearest to that.
        const int chosen = NearestDecoded(byDecoded, DecodedPcm(word));
        table[static_cast<std::size_t>(word)] = {
            static_cast<std::int16_t>(*best[static_cast<std::size_t>(chosen)]), false};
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

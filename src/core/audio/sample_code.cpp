#include "core/audio/sample_code.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brevik {

namespace {

// floor(128 * log2(d)) for d = 0..2048 (index 0 unused). For every d that is not a power of
// two the exact value lies at least 0.0002 from an integer, and log2 is exact at powers of
// two, so a double logarithm truncated toward zero gives the exact term. Built once.
const std::array<std::uint16_t, 2049>& LogTerms() {
    static const std::array<std::uint16_t, 2049> table = [] {
        std::array<std::uint16_t, 2049> t{};
        for (std::size_t d = 1; d <= 2048; ++d) {
            t[d] = static_cast<std::uint16_t>(128.0 * std::log2(static_cast<double>(d)));
        }
        return t;
    }();
    return table;
}

// The sample code of every offset sample 0..4095, from the exact log terms. Built once.
const std::array<std::uint16_t, 4096>& CodeOfOffset() {
    static const std::array<std::uint16_t, 4096> table = [] {
        std::array<std::uint16_t, 4096> t{};
        for (std::size_t v = 0; v < t.size(); ++v)
            t[v] = OffsetToCode(static_cast<std::uint16_t>(v));
        return t;
    }();
    return table;
}

// The sample code of every 16-bit sample word (the sample as unsigned): one lookup per
// sample in a slot. Built once by runs, as 16 neighbouring samples share an offset.
const std::array<std::uint16_t, 65536>& CodeOfWord() {
    static const std::array<std::uint16_t, 65536> table = [] {
        const std::array<std::uint16_t, 4096>& byOffset = CodeOfOffset();
        std::array<std::uint16_t, 65536> t{};
        auto run = [&](std::size_t firstWord, std::size_t length, std::size_t offset) {
            std::fill_n(t.begin() + static_cast<std::ptrdiff_t>(firstWord), length,
                        byOffset[offset]);
        };
        // 0..32767: the samples 16k .. 16k+15 have the offset 2048 + k.
        for (std::size_t k = 0; k < 2048; ++k) run(16 * k, 16, 2048 + k);
        // -1..-15 have the offset 2048; -(16k+15) .. -16k have 2048 - k; a sample -m lies
        // at the word 65536 - m.
        run(65536 - 15, 15, 2048);
        for (std::size_t k = 1; k < 2048; ++k) run(65536 - 16 * k - 15, 16, 2048 - k);
        // -32768 is taken as -32767.
        run(32768, 1, 1);
        return t;
    }();
    return table;
}

// 2^x rounded to single precision and truncated, as the machine's decoder table was made.
std::int64_t PowerOfTwoSingle(double x) {
    float value = static_cast<float>(std::exp2(x));
    if (value >= 9223372036854775808.0f) return 0;  // 2^63 or more
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::uint16_t PcmToOffset(std::int16_t pcm) {
    int s = pcm == -32768 ? -32767 : pcm;
    if (s >= 0) return static_cast<std::uint16_t>(2048 + s / 16);
    return static_cast<std::uint16_t>(2048 - (-s) / 16);
}

std::uint16_t OffsetToCode(std::uint16_t offset) {
    if (offset == 2048) return 0;
    const auto& terms = LogTerms();
    if (offset > 2048) {
        // Offsets above 4095 never come from PcmToOffset.
        const auto d = static_cast<std::size_t>(std::min(offset - 2048, 2047));
        return static_cast<std::uint16_t>(2688 + terms[d]);
    }
    return static_cast<std::uint16_t>(640 + terms[static_cast<std::size_t>(2048 - offset)]);
}

std::uint16_t EncodeSample(std::int16_t pcm) {
    return CodeOfOffset()[PcmToOffset(pcm)];
}

bool EncodeSamplesInPlace(std::uint8_t* bytes, std::size_t count) {
    // Full scale is the word 0x7FFF, 0x8000 or 0x8001. A pass of its own, without a table,
    // which the compiler turns into vector compares.
    unsigned clips = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto word = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        clips |= static_cast<std::uint16_t>(word - 0x7FFF) <= 2 ? 1U : 0U;
    }
    const std::uint16_t* codes = CodeOfWord().data();
    for (std::size_t i = 0; i < count; ++i, bytes += 2) {
        const std::uint16_t code = codes[bytes[0] | (bytes[1] << 8)];
        bytes[0] = static_cast<std::uint8_t>(code & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(code >> 8);
    }
    return clips != 0;
}

std::uint16_t CodeToOffset(std::uint16_t code) {
    if (code < 640) return 2048;
    if (code <= 2047) {
        return static_cast<std::uint16_t>(2048 - PowerOfTwoSingle((code - 640) / 128.0));
    }
    if (code <= 2687) return 2048;
    // From 19072 on 2^x exceeds the single-precision range; the codes just below already
    // give 2048, and so do these, without converting an infinite value.
    if (code >= 19072) return 2048;
    return static_cast<std::uint16_t>(2048 + PowerOfTwoSingle((code - 2688) / 128.0));
}

std::int16_t OffsetToPcm(std::uint16_t offset) {
    int sample = 0;
    if (offset < 2048) sample = (offset - 2047) * 16;
    if (offset > 2048) sample = (offset - 2048) * 16;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sample & 0xFFFF));
}

std::int16_t DecodeSample(std::uint16_t code) {
    // Built on first use: a power of two per word, once.
    static const std::array<std::int16_t, 65536> table = [] {
        std::array<std::int16_t, 65536> t{};
        for (std::size_t word = 0; word < t.size(); ++word) {
            t[word] = OffsetToPcm(CodeToOffset(static_cast<std::uint16_t>(word)));
        }
        return t;
    }();
    return table[code];
}

}  // namespace brevik

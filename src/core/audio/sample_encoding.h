#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The two ways a 16-bit sample becomes one of the machine's sample codes.
//
// The original encoder (sample_code.h) truncates twice, to 12 bits and then to 1/128 of an
// octave, and the machine's decoder rounds its table down once more: most samples play one or
// two levels below where they could. The decoder has 1,254 distinct levels among the codes
// 0..4095; the nearest-level encoder writes, for each sample, the code of the level nearest to
// it, which keeps about 15 dB more signal over noise, most of it in quiet tails.
namespace brevik {

enum class SampleEncoding {
    Original,  // the machine's own encoder, byte for byte as ever; the default
    Nearest,   // the code whose decoded level is nearest the sample
};

inline constexpr SampleEncoding kDefaultEncoding = SampleEncoding::Original;

// "original", "nearest": as a project's [BUILD] Encoding= and the command line spell them.
inline constexpr std::string_view kEncodingNames[] = {"original", "nearest"};
std::string_view EncodingName(SampleEncoding encoding);
// The encoding a name stands for, in any letter case; nothing for any other text.
std::optional<SampleEncoding> EncodingNamed(std::string_view name);

// The code among 0..4095 whose decoded sample (DecodeSample) is nearest `pcm`; on a tie the
// level nearer silence. Several codes play as the same level; the one written is fixed: the
// lowest code the original encoder writes for that level, or where it writes none, the lowest
// code that plays it. One lookup in a table built once.
std::uint16_t EncodeSampleNearest(std::int16_t pcm);

// True for the 1,254 codes the nearest-level encoder writes: one per level.
bool IsNearestCode(std::uint16_t word);

// The code `encoding` writes for `pcm`.
std::uint16_t EncodeSampleWith(SampleEncoding encoding, std::int16_t pcm);

// EncodeSamplesInPlace (sample_code.h) with the encoding given: `count` samples stored low byte
// first become their codes, stored the same way. True when any sample is at full scale.
bool EncodeSamplesInPlace(std::uint8_t* bytes, std::size_t count, SampleEncoding encoding);

}  // namespace brevik

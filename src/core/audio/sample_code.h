#pragma once

#include <cstddef>
#include <cstdint>

// The drum machine's sample code: one 16-bit word per sample in the EPROM, a logarithmic
// code of a 12-bit sample value (the OffsetSample, 2048 = zero level).
//
//   bit 11      polarity: 1 above the zero level, 0 below
//   bits 7..10  5 + integer part of log2(distance from 2048)
//   bits 0..6   fractional part of log2(distance) in 1/128 steps, truncated
//   0           silence
namespace brevik {

// 16-bit signed PCM to the 12-bit offset sample (1..4095; -15..15 give the zero level).
std::uint16_t PcmToOffset(std::int16_t pcm);

// Offset sample to sample code: 0 for 2048, 640..2047 below it, 2688..4095 above it.
// Exact for every input (a table, no floating point per sample).
std::uint16_t OffsetToCode(std::uint16_t offset);

// The sample code of a 16-bit PCM sample, OffsetToCode(PcmToOffset(pcm)), by one lookup.
std::uint16_t EncodeSample(std::int16_t pcm);

// Turns `count` PCM samples, stored low byte first, into their sample codes, stored the same
// way, in place: a slot's range is read from its sound file and encoded where it lies.
// True when any of the samples is at full scale (32767, or -32767 and below): it clips.
bool EncodeSamplesInPlace(std::uint8_t* bytes, std::size_t count);

// Sample code back to an offset sample. Codes 0..639 and 2048..2687 are silence; words the
// encoder never writes (above 4095) decode without failing.
std::uint16_t CodeToOffset(std::uint16_t code);

// Offset sample to 16-bit PCM; the negative side counts from 2047, the positive from 2048.
std::int16_t OffsetToPcm(std::uint16_t offset);

// The 16-bit PCM sample the machine plays for a word, OffsetToPcm(CodeToOffset(code)), by one
// lookup: every slot shown, heard or extracted decodes each of its words.
std::int16_t DecodeSample(std::uint16_t code);

}  // namespace brevik

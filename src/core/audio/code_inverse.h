#pragma once

#include <cstdint>

// The sample code read backwards, without loss. The machine's decoder and the encoder are not
// inverses: decoding a code and encoding the result gives back the same code for only a few
// codes. To edit an image and build it again unchanged, each code needs a sample that the
// encoder maps back to exactly that code.
namespace brevik {

// What one 16-bit image word becomes as a 16-bit PCM sample.
struct CodeSample {
    std::int16_t pcm = 0;
    // True when the encoder maps `pcm` back to exactly this word. False for words the encoder
    // never writes: `pcm` then encodes to the encoder's word whose decoded sample is nearest
    // the one the machine's decoder makes of this word (on a tie, the one nearer silence).
    bool exact = true;
};

// The sample for any word an image may hold: for a word the encoder can write, among the
// samples it encodes back to that word, the one closest to what the machine's decoder makes
// of it. A table of all 65,536 words, built once.
CodeSample SampleForCode(std::uint16_t word);

// True for the 1,257 words the encoder can write (silence among them).
bool IsEncoderCode(std::uint16_t word);

}  // namespace brevik

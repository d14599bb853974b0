#pragma once

#include <cstdint>
#include <string>

#include "core/io/byte_source.h"

namespace brevik {

// What a WAV file's chunks say, found by walking them from byte 12 as a reader of WAV files
// does (the sound check and the image builder look only at the first 44 bytes).
struct WavChunks {
    bool riffWave = false;        // "RIFF" ... "WAVE" at the start
    bool formatFound = false;     // a complete "fmt " chunk
    std::uint16_t formatTag = 0;  // an extensible format's sub-format: 1 for PCM, 3 for float
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    bool dataFound = false;          // a "data" chunk header
    std::uint64_t dataOffset = 0;    // where its bytes start in the file
    std::uint32_t dataDeclared = 0;  // the size its header gives
    // The bytes it really has: its declared size, or fewer where the file ends first.
    std::uint64_t dataBytes = 0;
    bool dataCutShort = false;  // the file ends before the declared size
};

// Walks the chunks of a WAV file up to its data chunk; never reads the samples themselves.
// Anything that is no WAV file, or ends before its chunks do, gives what was found so far; so
// does a data chunk that starts beyond kMaxStreamedBytes.
// Fails only when a read fails, naming the source.
Result<WavChunks> ReadWavChunks(ByteSource& sound);

// 16-bit mono PCM: samples the machine plays as they are. Anything else it plays as noise.
bool IsMono16BitPcm(const WavChunks& chunks);

// "24-bit stereo PCM", "32-bit mono float", "format 85, 2 channels": the form of the samples, for
// a user who must know why they are no slot sound.
std::string SampleFormText(const WavChunks& chunks);

}  // namespace brevik

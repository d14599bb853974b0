#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

namespace brevik::test {

// A WAV file: a canonical 44-byte header for the given format, then the samples, then any
// trailing bytes (extra chunks after the data). Sizes in the header can be overridden.
struct WavFixture {
    std::uint32_t rate = 31250;
    std::uint16_t channels = 1;
    std::uint16_t formatTag = 1;
    std::uint16_t bitsPerSample = 16;
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> trailing;
    long long riffSizeOverride = -1;
    long long dataSizeOverride = -1;
};
std::vector<std::uint8_t> WavBytes(const WavFixture& fixture);
void WriteWav(const std::string& path, const WavFixture& fixture);
// A mono 31250 Hz WAV file holding n samples of a simple ramp (sample k = (k * 37) % 30000 -
// 15000).
void WriteRampWav(const std::string& path, std::size_t samples);
std::int16_t RampSample(std::size_t k);

// One chunk of a RIFF/WAVE file built chunk by chunk: its tag, its bytes and, where it should
// lie, the size its header gives. An odd size is followed by a pad byte.
struct RiffChunk {
    std::string id;
    std::vector<std::uint8_t> body;
    long long sizeOverride = -1;
};
// "RIFF", its size, "WAVE", then the chunks in order.
std::vector<std::uint8_t> RiffWavBytes(const std::vector<RiffChunk>& chunks);
// A "fmt " chunk: the plain 16 bytes, or the 40 of WAVE_FORMAT_EXTENSIBLE naming formatTag as
// its sub-format.
RiffChunk FormatChunk(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate,
                      std::uint16_t bitsPerSample, bool extensible = false);
// A "data" chunk of n bytes of a simple pattern.
RiffChunk DataChunk(std::size_t n);

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at);
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at);

// Whether a job worked; its failure text goes to `error`, for a test that looks at it next.
bool Worked(const Status& status, std::string* error);

// A 524,288-byte image whose every byte is a function of its position and `seed`.
std::vector<std::uint8_t> PatternImage(std::uint8_t seed, std::size_t size = 524288);

}  // namespace brevik::test

#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace brevik {

inline constexpr std::uint32_t kWavHeaderBytes = 44;
inline constexpr std::uint32_t kSlotSampleRate = 31250;  // the drum machine's playback rate

// The 44-byte RIFF/WAVE header (PCM, mono, 16 bits) in front of every WAV file Brevik writes.
// Only the sample rate and the two sizes vary; every number is little-endian.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader44(std::uint32_t sampleRate,
                                                      std::uint32_t dataBytes);

// Writes the header to a stream; 0, or -1 when a write failed.
int WriteWavHeader44(std::FILE* stream, std::uint32_t sampleRate, std::uint32_t dataBytes);

// The largest data size whose RIFF size (data + 36) still fits the 32-bit field.
inline constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

}  // namespace brevik

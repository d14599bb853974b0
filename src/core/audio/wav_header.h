#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/io/byte_sink.h"
#include "core/status.h"

namespace brevik {

inline constexpr std::uint32_t kWavHeaderBytes = 44;
inline constexpr std::uint32_t kSlotSampleRate = 31250;  // the drum machine's playback rate

// The 44-byte RIFF/WAVE header (PCM, mono, 16 bits) in front of every WAV file Brevik writes.
// Only the sample rate and the two sizes vary; every number is little-endian.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader44(std::uint32_t sampleRate,
                                                      std::uint32_t dataBytes);

// The largest data size whose RIFF size (data + 36) still fits the 32-bit field.
inline constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

// Fills the whole block with the next samples, or fails saying why (an input that ended
// early or could not be read, named in the text).
using SampleSource = std::function<Status(std::span<std::int16_t> block)>;

// Writes a 16-bit mono WAV file of sampleCount samples at sampleRate with the plain 44-byte
// header to `out`, taking the samples from `next` block by block, so a long sound is never held
// twice. A count whose data would not fit the header's 32-bit size fields is refused before the
// output is opened (callers say so first, in their own words).
Status WriteMonoWav(ByteSink& out, std::uint32_t sampleRate, std::uint64_t sampleCount,
                    const SampleSource& next);
// The same for samples already in memory.
Status WriteMonoWav(ByteSink& out, std::uint32_t sampleRate, std::span<const std::int16_t> samples);

// The WAV file at `path`: it replaces the old file only once every byte is written and on disk;
// on any failure the old file is untouched. `inputs` are the files the sound is made from: the
// WAV file never replaces one of them.
Status WriteMonoWav(const std::string& path, const InputPaths& inputs, std::uint32_t sampleRate,
                    std::uint64_t sampleCount, const SampleSource& next);
Status WriteMonoWav(const std::string& path, const InputPaths& inputs, std::uint32_t sampleRate,
                    std::span<const std::int16_t> samples);

// A whole WAV file of 16-bit mono samples at sampleRate, header first, in memory; empty for more
// samples than a WAV file holds.
std::vector<std::uint8_t> MonoWavBytes(std::uint32_t sampleRate,
                                       std::span<const std::int16_t> samples);

}  // namespace brevik

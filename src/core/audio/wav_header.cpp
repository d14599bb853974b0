/*
 * Builds the 44-byte header of a 16-bit mono PCM WAV and writes such files to a ByteSink: header
 * first, then samples pulled block by block from a SampleSource and turned into little-endian
 * bytes, then Commit. The other overloads only adapt: a span becomes a source, a path becomes a
 * FileSink, and MonoWavBytes collects everything in a MemorySink.
 */
#include "core/audio/wav_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/io/byte_sink.h"

namespace brevik {

namespace {

void PutTag(std::uint8_t* at, const char (&tag)[5]) {
    std::memcpy(at, tag, 4);
}

void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v & 0xFF);
    at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

constexpr std::size_t kBlockSamples = 32768;

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> WavHeader44(std::uint32_t sampleRate,
                                                      std::uint32_t dataBytes) {
    std::array<std::uint8_t, kWavHeaderBytes> h{};
    PutTag(&h[0], "RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data; 1000 samples give 2000 data bytes and 2036 here.
    Put32(&h[4], dataBytes + 36);
    PutTag(&h[8], "WAVE");
    PutTag(&h[12], "fmt ");
    Put32(&h[16], 16);  // format chunk size
    Put16(&h[20], 1);   // PCM
    Put16(&h[22], 1);   // mono
    Put32(&h[24], sampleRate);
    // Two bytes per frame of one 16-bit channel: 31250 Hz gives 62500.
    Put32(&h[28], sampleRate * 2);  // bytes per second
    Put16(&h[32], 2);               // block align
    Put16(&h[34], 16);              // bits per sample
    PutTag(&h[36], "data");
    Put32(&h[40], dataBytes);
    return h;
}

Status WriteMonoWav(ByteSink& out, std::uint32_t sampleRate, std::uint64_t sampleCount,
                    const SampleSource& next) {
    // Checked before the sink is opened, so a refused count touches no output, and the narrowing
    // cast to 32 bits below is never reached with a larger size.
    if (sampleCount * 2 > kMaxWavDataBytes) {
        return Failure("Could not write " + TargetText(out.Name()) +
                       ": a WAV file cannot hold that many samples");
    }
    if (Status opened = out.Open(); !opened) return opened;
    const auto header = WavHeader44(sampleRate, static_cast<std::uint32_t>(sampleCount * 2));
    if (Status written = out.Write(header); !written) return written;
    std::vector<std::int16_t> samples(
        static_cast<std::size_t>(std::min<std::uint64_t>(sampleCount, kBlockSamples)));
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::uint64_t left = sampleCount; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, samples.size()));
        // The source must fill exactly n samples; a failure returns before Commit.
        Status got = next(std::span<std::int16_t>(samples.data(), n));
        if (!got) return got;
        for (std::size_t i = 0; i < n; ++i) {
            auto v = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);  // little-endian on every host
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        if (Status written = out.Write(std::span<const std::uint8_t>(bytes.data(), 2 * n));
            !written) {
            return written;
        }
        left -= n;
    }
    // Reached only after every sample was written.
    return out.Commit();
}

Status WriteMonoWav(ByteSink& out, std::uint32_t sampleRate,
                    std::span<const std::int16_t> samples) {
    std::size_t at = 0;
    // Each call copies the next slice; the block sizes add up to samples.size(), so the copy never
    // runs past the span.
    return WriteMonoWav(out, sampleRate, samples.size(), [&](std::span<std::int16_t> block) {
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), block.size(), block.begin());
        at += block.size();
        return Status{};
    });
}

Status WriteMonoWav(const std::string& path, const InputPaths& inputs, std::uint32_t sampleRate,
                    std::uint64_t sampleCount, const SampleSource& next) {
    FileSink out(path, inputs);
    return WriteMonoWav(out, sampleRate, sampleCount, next);
}

Status WriteMonoWav(const std::string& path, const InputPaths& inputs, std::uint32_t sampleRate,
                    std::span<const std::int16_t> samples) {
    FileSink out(path, inputs);
    return WriteMonoWav(out, sampleRate, samples);
}

std::vector<std::uint8_t> MonoWavBytes(std::uint32_t sampleRate,
                                       std::span<const std::int16_t> samples) {
    MemorySink out;
    // A failure gives an empty vector, which no success can give, since even zero samples make 44
    // bytes.
    if (!WriteMonoWav(out, sampleRate, samples)) return {};
    return out.Take();
}

}  // namespace brevik

#include "core/audio/wav_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace brevik {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t Le16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(Le16(at)) | (static_cast<std::uint32_t>(Le16(at + 2)) << 16);
}

// Reads up to n bytes, fewer only where the source ends.
Result<std::size_t> ReadSome(ByteSource& sound, std::uint8_t* to, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        Result<std::size_t> read = sound.Read(to + got, n - got);
        if (!read) return Failure(read.error());
        if (*read == 0) break;
        got += *read;
    }
    return got;
}

// Reads past n bytes; false where the source ends first.
Result<bool> Skip(ByteSource& sound, std::uint64_t n) {
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(n, 65536)));
    while (n > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, block.size()));
        Result<std::size_t> got = ReadSome(sound, block.data(), want);
        if (!got) return Failure(got.error());
        if (*got < want) return false;
        n -= *got;
    }
    return true;
}

void ParseFormat(const std::uint8_t* f, std::size_t size, WavChunks& chunks) {
    chunks.formatFound = true;
    chunks.formatTag = Le16(f);
    chunks.channels = Le16(f + 2);
    chunks.sampleRate = Le32(f + 4);
    chunks.bitsPerSample = Le16(f + 14);
    // An extensible format names the real one in the first two bytes of its sub-format.
    if (chunks.formatTag == kFormatExtensible && size >= 26) chunks.formatTag = Le16(f + 24);
}

}  // namespace

Result<WavChunks> ReadWavChunks(ByteSource& sound) {
    WavChunks chunks;
    std::array<std::uint8_t, 12> riff{};
    Result<std::size_t> got = ReadSome(sound, riff.data(), riff.size());
    if (!got) return Failure(got.error());
    if (*got < riff.size() || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return chunks;
    }
    chunks.riffWave = true;
    std::uint64_t at = riff.size();
    // A file can hold no more chunks than it has bytes; none is read further than a converter
    // reads a pipe: the walk runs on every change of a slot's text, and no drum sound keeps its
    // samples behind 64 MiB of other chunks.
    const std::uint64_t end =
        sound.SizeKnown() ? std::min(sound.Size(), kMaxStreamedBytes) : kMaxStreamedBytes;
    while (at + 8 <= end) {
        std::array<std::uint8_t, 8> head{};
        got = ReadSome(sound, head.data(), head.size());
        if (!got) return Failure(got.error());
        if (*got < head.size()) break;
        at += head.size();
        const std::uint32_t size = Le32(head.data() + 4);
        if (std::memcmp(head.data(), "data", 4) == 0) {
            chunks.dataFound = true;
            chunks.dataOffset = at;
            chunks.dataDeclared = size;
            chunks.dataBytes = size;
            if (sound.SizeKnown() && at + size > sound.Size()) {
                chunks.dataBytes = sound.Size() - at;
                chunks.dataCutShort = true;
            }
            break;
        }
        // Chunks start on even bytes: an odd size is followed by a pad byte.
        std::uint64_t body = std::uint64_t{size} + (size & 1);
        if (std::memcmp(head.data(), "fmt ", 4) == 0 && !chunks.formatFound && size >= 16) {
            std::array<std::uint8_t, 40> format{};
            const std::size_t want = std::min<std::size_t>(size, format.size());
            got = ReadSome(sound, format.data(), want);
            if (!got) return Failure(got.error());
            if (*got < want) break;
            ParseFormat(format.data(), want, chunks);
            at += want;
            body -= want;
        }
        if (at + body > end) break;
        Result<bool> skipped = Skip(sound, body);
        if (!skipped) return Failure(skipped.error());
        if (!*skipped) break;
        at += body;
    }
    return chunks;
}

bool IsMono16BitPcm(const WavChunks& chunks) {
    return chunks.riffWave && chunks.formatFound && chunks.formatTag == kFormatPcm &&
           chunks.channels == 1 && chunks.bitsPerSample == 16;
}

std::string SampleFormText(const WavChunks& chunks) {
    if (!chunks.riffWave) return "no WAV file";
    if (!chunks.formatFound) return "a WAV file without a format";
    std::string channels = chunks.channels == 1   ? "mono"
                           : chunks.channels == 2 ? "stereo"
                                                  : std::to_string(chunks.channels) + " channels";
    const std::string bits = std::to_string(chunks.bitsPerSample) + "-bit ";
    if (chunks.formatTag == kFormatPcm) return bits + channels + " PCM";
    if (chunks.formatTag == kFormatFloat) return bits + channels + " float";
    return "format " + std::to_string(chunks.formatTag) + ", " + channels;
}

}  // namespace brevik

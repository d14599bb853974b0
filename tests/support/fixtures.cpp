/*
 * Builds the bytes of WAV and RIFF test files without using the readers under test: canonical WAV
 * files, WAV files assembled chunk by chunk, fixed sample, data and image patterns, and
 * little-endian readers for checking what was written. Put16 and Put32 write every multi-byte
 * field, so all fields come out little-endian. WavBytes and RiffWavBytes lay out the tags and
 * fields in file order, and FormatChunk and DataChunk make chunks for RiffWavBytes.
 */
#include "support/fixtures.h"

#include "support/temp_dir.h"

namespace brevik::test {

namespace {

// Only the low 16 bits of v are written, low byte first, and Put32 relies on that for each of its
// halves.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Exactly four characters are copied and no terminator is added.
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

}  // namespace

std::vector<std::uint8_t> WavBytes(const WavFixture& fixture) {
    std::uint32_t dataSize = static_cast<std::uint32_t>(fixture.samples.size() * 2);
    // The override changes only the header field, and every sample is still written, so the header
    // can claim more or fewer bytes than follow it.
    std::uint32_t data = fixture.dataSizeOverride >= 0
                             ? static_cast<std::uint32_t>(fixture.dataSizeOverride)
                             : dataSize;
    // The default counts everything after this field: "WAVE", the 24-byte fmt chunk, the 8-byte
    // data header, the data and the trailing bytes. For 10 samples and nothing trailing it is 36 +
    // 20 = 56. It uses the real data size even when dataSizeOverride is set.
    std::uint32_t riff = fixture.riffSizeOverride >= 0
                             ? static_cast<std::uint32_t>(fixture.riffSizeOverride)
                             : static_cast<std::uint32_t>(36 + dataSize + fixture.trailing.size());
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, riff);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, fixture.formatTag);
    Put16(b, fixture.channels);
    Put32(b, fixture.rate);
    // The byte rate comes from the fixture's fields whatever format they name: 31250 Hz mono
    // 16-bit gives 62500.
    Put32(b, fixture.rate * fixture.channels * fixture.bitsPerSample / 8);
    Put16(b, fixture.channels * fixture.bitsPerSample / 8);
    Put16(b, fixture.bitsPerSample);
    PutTag(b, "data");
    Put32(b, data);
    // Samples are always written as 16 bits, whatever bitsPerSample says.
    for (std::int16_t s : fixture.samples) Put16(b, static_cast<std::uint16_t>(s));
    b.insert(b.end(), fixture.trailing.begin(), fixture.trailing.end());
    return b;
}

void WriteWav(const std::string& path, const WavFixture& fixture) {
    WriteBytes(path, WavBytes(fixture));
}

// For k = 1000, 37000 % 30000 = 7000, and 7000 - 15000 = -8000.
std::int16_t RampSample(std::size_t k) {
    return static_cast<std::int16_t>(static_cast<int>((k * 37) % 30000) - 15000);
}

void WriteRampWav(const std::string& path, std::size_t samples) {
    WavFixture fixture;
    for (std::size_t k = 0; k < samples; ++k) fixture.samples.push_back(RampSample(k));
    WriteWav(path, fixture);
}

std::vector<std::uint8_t> RiffWavBytes(const std::vector<RiffChunk>& chunks) {
    std::vector<std::uint8_t> body;
    PutTag(body, "WAVE");
    for (const RiffChunk& chunk : chunks) {
        PutTag(body, chunk.id.c_str());
        Put32(body, chunk.sizeOverride >= 0 ? static_cast<std::uint32_t>(chunk.sizeOverride)
                                            : static_cast<std::uint32_t>(chunk.body.size()));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        // The pad byte is not counted in the chunk's own size field, but it is counted in the RIFF
        // size: a 3-byte body is announced as 3 and takes 4 bytes.
        if (chunk.body.size() % 2 != 0) body.push_back(0);
    }
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    // The RIFF size is the true length of everything after it, even when a chunk's size field is
    // overridden.
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

RiffChunk FormatChunk(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate,
                      std::uint16_t bitsPerSample, bool extensible) {
    RiffChunk chunk{"fmt ", {}};
    std::vector<std::uint8_t>& b = chunk.body;
    // Two channels of 16 bits give a block of 4, and at 31250 Hz a byte rate of 125000.
    const auto block = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    Put16(b, extensible ? 0xFFFE : formatTag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * block);
    Put16(b, block);
    Put16(b, bitsPerSample);
    // The extensible form adds a 2-byte size and 22 bytes after the plain 16, which makes 40.
    if (!extensible) return chunk;
    Put16(b, 22);  // the extension's size
    Put16(b, bitsPerSample);
    Put32(b, channels == 2 ? 3 : 4);  // front left and right, or front centre
    // The sub-format GUID: the format tag, then the fixed tail of every such GUID.
    Put16(b, formatTag);
    const std::uint8_t tail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), std::begin(tail), std::end(tail));
    return chunk;
}

RiffChunk DataChunk(std::size_t n) {
    RiffChunk chunk{"data", std::vector<std::uint8_t>(n)};
    for (std::size_t i = 0; i < n; ++i) chunk.body[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return chunk;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    // at() throws std::out_of_range past the end, so a short file stops the test.
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16(b, at) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

std::vector<std::uint8_t> PatternImage(std::uint8_t seed, std::size_t size) {
    std::vector<std::uint8_t> b(size);
    for (std::size_t i = 0; i < size; ++i) {
        // (i >> 9) changes every 512 bytes, so neighbouring blocks differ: with seed 0, byte 0 is
        // 0 and byte 512 is 7, because 512 * 131 is a multiple of 256.
        b[i] = static_cast<std::uint8_t>((i * 131 + (i >> 9) * 7 + seed * 29) & 0xFF);
    }
    return b;
}

bool Worked(const Status& status, std::string* error) {
    // The error text is copied whenever error is non-null, whether or not the job worked.
    if (error) *error = status.error();
    return status.ok();
}

}  // namespace brevik::test

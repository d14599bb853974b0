/*
 * Tests ReadWavChunks, which walks a RIFF/WAVE byte stream and reports the format fields, where
 * the data starts, and how many data bytes the file really holds against what its header declares.
 * Each case is read through both a FileSource and a MemorySource. Malformed or non-WAV input still
 * yields a successful Result whose flags show what was missing. IsMono16BitPcm and SampleFormText
 * are then checked on the walked chunks.
 */
#include "core/audio/wav_chunks.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::DataChunk;
using test::FormatChunk;
using test::RiffChunk;
using test::RiffWavBytes;

// Truncates a copy of a file's bytes to stand for a file cut short on disk.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// sizeOverride makes the chunk header declare size bytes while the payload keeps its real length,
// modelling headers that claim more than is there.
RiffChunk WithSize(RiffChunk chunk, long long size) {
    chunk.sizeOverride = size;
    return chunk;
}

const std::vector<std::uint8_t> kPlain =
    RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(4000)});

// Every way a WAV file's chunks can stand, walked from a file and from memory alike.
TEST(WavChunks, WalkFindsTheFormatAndTheRealDataLength) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Braced values fill WavChunks' members in declaration order; the EXPECTs below compare
        // each member by name.
        WavChunks expected;
    };
    // Offsets: RIFF plus WAVE take 12 bytes and a 16-byte fmt chunk takes 24, so plain data starts
    // at 44. A 40-byte extensible fmt chunk moves the start to 68. The 9-byte LIST payload pads to
    // 10, so 36 + 18 + 8 gives 62.
    const Case cases[] = {
        {"plain 16-bit mono", kPlain, {true, true, 1, 1, 31250, 16, true, 44, 4000, 4000, false}},
        {"44.1 kHz stereo",
         RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(8000)}),
         {true, true, 1, 2, 44100, 16, true, 44, 8000, 8000, false}},
        // WAVE_FORMAT_EXTENSIBLE: the format is its sub-format, and the data starts at 68.
        {"24-bit extensible",
         RiffWavBytes({FormatChunk(1, 2, 44100, 24, true), DataChunk(529200)}),
         {true, true, 1, 2, 44100, 24, true, 68, 529200, 529200, false}},
        {"32-bit float extensible",
         RiffWavBytes({FormatChunk(3, 1, 48000, 32, true), DataChunk(600)}),
         {true, true, 3, 1, 48000, 32, true, 68, 600, 600, false}},
        // An odd chunk is padded to an even length before the next one.
        {"LIST before data",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16),
                       RiffChunk{"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0}},
                       DataChunk(1000)}),
         {true, true, 1, 1, 31250, 16, true, 62, 1000, 1000, false}},
        {"data size larger than the file",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16), WithSize(DataChunk(100), 0x7FFFFFF0)}),
         {true, true, 1, 1, 31250, 16, true, 44, 0x7FFFFFF0, 100, true}},
        {"truncated in the data",
         Cut(kPlain, 44 + 1000),
         {true, true, 1, 1, 31250, 16, true, 44, 4000, 1000, true}},
        {"truncated in the format",
         Cut(kPlain, 30),
         {true, false, 0, 0, 0, 0, false, 0, 0, 0, false}},
        {"truncated before the first chunk",
         Cut(kPlain, 16),
         {true, false, 0, 0, 0, 0, false, 0, 0, 0, false}},
        // A chunk that claims more than the file has hides everything after it.
        {"chunk running past the end",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16),
                       WithSize(RiffChunk{"junk", std::vector<std::uint8_t>(10)}, 1 << 20),
                       DataChunk(100)}),
         {true, true, 1, 1, 31250, 16, false, 0, 0, 0, false}},
        {"no WAV file",
         {'f', 'L', 'a', 'C', 0, 0, 0, 34, 16, 0, 16, 0, 0, 0},
         {false, false, 0, 0, 0, 0, false, 0, 0, 0, false}},
        {"empty", {}, {false, false, 0, 0, 0, 0, false, 0, 0, 0, false}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is rewritten for each case, so the FileSource only ever sees that case's
        // bytes.
        const std::string path = dir / "sound.wav";
        test::WriteBytes(path, c.bytes);
        FileSource file;
        ASSERT_TRUE(file.Open(path));
        MemorySource memory(c.bytes, c.name);
        // Both sources are held to the same expectations, so any difference between walking a file
        // on disk and walking bytes in memory shows up as a failure.
        for (ByteSource* source :
             {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&memory)}) {
            Result<WavChunks> got = ReadWavChunks(*source);
            // Even empty or non-WAV input must return a successful Result; what is missing shows
            // only in riffWave, formatFound and dataFound.
            ASSERT_TRUE(got) << got.error();
            const WavChunks& e = c.expected;
            EXPECT_EQ(got->riffWave, e.riffWave);
            EXPECT_EQ(got->formatFound, e.formatFound);
            EXPECT_EQ(got->formatTag, e.formatTag);
            EXPECT_EQ(got->channels, e.channels);
            EXPECT_EQ(got->sampleRate, e.sampleRate);
            EXPECT_EQ(got->bitsPerSample, e.bitsPerSample);
            EXPECT_EQ(got->dataFound, e.dataFound);
            EXPECT_EQ(got->dataOffset, e.dataOffset);
            EXPECT_EQ(got->dataDeclared, e.dataDeclared);
            EXPECT_EQ(got->dataBytes, e.dataBytes);
            EXPECT_EQ(got->dataCutShort, e.dataCutShort);
        }
    }
}

TEST(WavChunks, OnlySixteenBitMonoPcmIsASlotSound) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool slotSound;
        const char* form;
    };
    const Case cases[] = {
        {kPlain, true, "16-bit mono PCM"},
        {RiffWavBytes({FormatChunk(1, 1, 31250, 16, true), DataChunk(10)}), true,
         "16-bit mono PCM"},
        {RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(10)}), false, "16-bit stereo PCM"},
        {RiffWavBytes({FormatChunk(1, 1, 31250, 24, true), DataChunk(10)}), false,
         "24-bit mono PCM"},
        {RiffWavBytes({FormatChunk(1, 1, 31250, 8), DataChunk(10)}), false, "8-bit mono PCM"},
        {RiffWavBytes({FormatChunk(3, 6, 48000, 32, true), DataChunk(10)}), false,
         "32-bit 6 channels float"},
        {RiffWavBytes({FormatChunk(7, 1, 8000, 8), DataChunk(10)}), false, "format 7, mono"},
        {Cut(kPlain, 30), false, "a WAV file without a format"},
        {{'I', 'D', '3', 4}, false, "no WAV file"},
    };
    for (const Case& c : cases) {
        MemorySource memory(c.bytes, "sound");
        Result<WavChunks> got = ReadWavChunks(memory);
        ASSERT_TRUE(got);
        // Extensible headers are judged by their sub-format, so the second case counts as mono
        // PCM. A header without a format, or bytes that are not WAV, still get a descriptive text
        // rather than an error.
        EXPECT_EQ(IsMono16BitPcm(*got), c.slotSound) << c.form;
        EXPECT_EQ(SampleFormText(*got), c.form);
    }
}

}  // namespace
}  // namespace brevik

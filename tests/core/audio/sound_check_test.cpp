/*
 * Tests the sound header check. GaugePercent turns a 64-bit file size into a fill percentage of a
 * slot capacity, and FileSizeOf reports sizes past 4 GiB. CheckSoundHeader reads fixed header
 * fields from a file and yields notes in a fixed order: NotMonoPcm, RateNot31250, TooLong,
 * Metadata. Each WAV case is written through a test fixture into a temporary directory before it
 * is checked.
 */
#include "core/audio/sound_check.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;
using test::WavFixture;

TEST(SoundCheck, GaugeRuleIsExactForEverySize) {
    struct Case {
        std::uint64_t size;
        std::uint32_t capacity;
        int percent;
    };
    // The expected values round down (8191 of 8192 gives 99) and cap at 100. The sizes above 4 GiB
    // must not be cut to 32 bits, where 4 GiB + 100 would read as 100 bytes and give 1%.
    const Case cases[] = {
        {0, 8192, 0},
        {44 + 4096, 8192, 50},
        {8191, 8192, 99},
        {8192, 8192, 100},
        {44 + 8192, 8192, 100},
        {5ull << 30, 8192, 100},          // 5 GiB
        {(4ull << 30) + 100, 8192, 100},  // wraps to 100 bytes in 32 bits
        {~0ull, 71680, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GaugePercent(c.size, c.capacity), c.percent) << c.size;
    }
}

TEST(SoundCheck, FileSizeIs64BitAndZeroForNoFile) {
    TempDir dir;
    // A missing file, a directory and an empty path all read as size 0.
    EXPECT_EQ(FileSizeOf(dir / "none"), 0u);
    EXPECT_EQ(FileSizeOf(dir.path()), 0u);
    EXPECT_EQ(FileSizeOf(""), 0u);
    std::string big = dir / "big.wav";
    test::WriteBytes(big, {});
    // The file is sparse, so the test sets a size past 4 GiB without writing that many bytes.
    test::SetFileSize(big, (4LL << 30) + 100);  // sparse
    EXPECT_EQ(FileSizeOf(big), (4ull << 30) + 100);
}

TEST(SoundCheck, NotesComeInOrder) {
    struct Case {
        const char* name;
        WavFixture fixture;
        std::uint32_t capacity;
        std::vector<SoundNote> notes;
    };
    // Each sample has the value 100 and takes two bytes, so n samples make 2n data bytes.
    auto samples = [](std::size_t n) { return std::vector<std::int16_t>(n, 100); };
    auto wav = [&](std::uint32_t rate, std::uint16_t channels, std::uint16_t format,
                   std::uint16_t bits, std::size_t n, long long riff = -1, long long data = -1,
                   std::vector<std::uint8_t> trailing = {}) {
        WavFixture s;
        s.rate = rate;
        s.channels = channels;
        s.formatTag = format;
        s.bitsPerSample = bits;
        s.samples = samples(n);
        s.riffSizeOverride = riff;
        s.dataSizeOverride = data;
        s.trailing = std::move(trailing);
        return s;
    };
    using N = SoundNote;
    // 4096 samples are exactly 8192 bytes. A data size of 8193 (RIFF 8229 = 8193 + 36) is one byte
    // over and gives only TooLong. Bit depth is not checked. RIFF size minus data size of 36 (56
    // against 20 data bytes) is clean, while 37, or a RIFF size below the data size, gives
    // Metadata. The last case trips every check: 5000 samples make 10000 bytes, over the 8192
    // capacity, and the trailing LIST bytes go with Metadata.
    std::vector<Case> cases = {
        {"plain mono 31250 that fits", wav(31250, 1, 1, 16, 10), 8192, {}},
        {"exactly the capacity", wav(31250, 1, 1, 16, 4096), 8192, {}},
        {"one byte over", wav(31250, 1, 1, 16, 4096, 8229, 8193), 8192, {N::TooLong}},
        {"22050 Hz", wav(22050, 1, 1, 16, 10), 8192, {N::RateNot31250}},
        {"stereo", wav(31250, 2, 1, 16, 10), 8192, {N::NotMonoPcm}},
        {"float", wav(31250, 1, 3, 32, 10), 8192, {N::NotMonoPcm}},
        {"24-bit mono is not tested", wav(31250, 1, 1, 24, 10), 8192, {}},
        {"riff minus data 36", wav(31250, 1, 1, 16, 10, 56), 8192, {}},
        {"riff minus data 37", wav(31250, 1, 1, 16, 10, 57), 8192, {N::Metadata}},
        {"riff below data", wav(31250, 1, 1, 16, 10, 10), 8192, {N::Metadata}},
        {"everything at once",
         wav(44100, 2, 1, 16, 5000, -1, -1, {'L', 'I', 'S', 'T', 0, 0, 0, 0}),
         8192,
         {N::NotMonoPcm, N::RateNot31250, N::TooLong, N::Metadata}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        test::WriteWav(dir / "s.wav", c.fixture);
        SoundHeaderCheck check = CheckSoundHeader(dir / "s.wav", c.capacity);
        EXPECT_TRUE(check.opened) << c.name;
        EXPECT_EQ(check.notes, c.notes) << c.name;
    }
}

TEST(SoundCheck, ShortFileReadsAsPaddedWithFF) {
    TempDir dir;
    test::WriteBytes(dir / "short.wav", {'R', 'I', 'F', 'F'});
    SoundHeaderCheck check = CheckSoundHeader(dir / "short.wav", 8192);
    ASSERT_TRUE(check.opened);
    // Bytes past the end read as 0xFF, so every field beyond the four bytes present is all ones.
    EXPECT_EQ(check.header.riffSize, 0xFFFFFFFFu);  // bytes 4..7, all past the end
    EXPECT_EQ(check.header.dataSize, 0xFFFFFFFFu);  // bytes 40..43
    EXPECT_EQ(check.header.bitsPerSample, 0xFFFFu);
    EXPECT_FALSE(check.header.plainLayout);
    // Format 0xFFFF, rate 0xFFFFFFFF, data size 0xFFFFFFFF, RIFF minus data 0.
    EXPECT_EQ(check.notes, (std::vector<SoundNote>{SoundNote::NotMonoPcm, SoundNote::RateNot31250,
                                                   SoundNote::TooLong}));
}

TEST(SoundCheck, HeaderFieldsAreReadAsTheFileHoldsThem) {
    TempDir dir;
    test::WavFixture fixture;
    fixture.rate = 22050;
    fixture.channels = 2;
    fixture.bitsPerSample = 24;
    fixture.samples.assign(10, 0);
    test::WriteWav(dir / "s.wav", fixture);
    // Ten samples make 20 data bytes whatever the declared channels and bits, and the RIFF size is
    // 36 + 20 = 56.
    SoundHeader h = CheckSoundHeader(dir / "s.wav", 8192).header;
    EXPECT_EQ(h.formatTag, 1u);
    EXPECT_EQ(h.channels, 2u);
    EXPECT_EQ(h.sampleRate, 22050u);
    EXPECT_EQ(h.bitsPerSample, 24u);
    EXPECT_EQ(h.formatChunkSize, 16u);
    EXPECT_EQ(h.dataSize, 20u);
    EXPECT_EQ(h.riffSize, 56u);
    EXPECT_TRUE(h.plainLayout);

    // A chunk between the format and the data moves "data" away from byte 36.
    auto bytes = test::WavBytes(fixture);
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
    // The chunk is inserted at byte 36, where "data" sits in the plain layout.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    test::WriteBytes(dir / "list.wav", bytes);
    EXPECT_FALSE(CheckSoundHeader(dir / "list.wav", 8192).header.plainLayout);
}

TEST(SoundCheck, UnopenableFile) {
    TempDir dir;
    // Both a missing path and a directory give opened false.
    EXPECT_FALSE(CheckSoundHeader(dir / "none.wav", 8192).opened);
    EXPECT_FALSE(CheckSoundHeader(dir.path(), 8192).opened);
}

}  // namespace
}  // namespace brevik

/*
 * Tests JudgeSoundDuration. It takes windows of a file's bytes at given offsets plus the file's
 * size. It answers known with a format name and seconds, needs with the offset of the bytes it
 * wants next, or unknown. Helpers build minimal headers byte by byte for WAV, AIFF, FLAC, Ogg Opus
 * and Vorbis, MPEG audio frames with Xing, Info or VBRI tags, and ID3 tags. A caller offers the
 * file's start and end first. On needs, it reads at needAt and asks again with all windows so far.
 */
#include "core/audio/sound_duration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace brevik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DataChunk;
using test::FormatChunk;
using test::RiffChunk;
using test::RiffWavBytes;

// Writes the low n bytes of v at `at`, most significant byte first. The buffer must already hold
// those bytes.
void PutBe(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
}
// Same as PutBe, but least significant byte first.
void PutLe(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The header of a WAV file whose data chunk claims `dataBytes` (the samples themselves are
// not in the bytes; the file is as long as the case says).
Bytes WavHead(std::uint32_t rate, std::uint16_t channels, std::uint32_t dataBytes,
              std::vector<RiffChunk> before = {}) {
    before.insert(before.begin(), FormatChunk(1, channels, rate, 16));
    RiffChunk data = DataChunk(0);
    data.sizeOverride = dataBytes;
    before.push_back(data);
    return RiffWavBytes(before);
}

// FORM/AIFF with a COMM chunk of `frames` at `rate` (a whole number, as the 80-bit field
// holds it).
Bytes AiffHead(std::uint32_t rate, std::uint32_t frames) {
    // A 12-byte FORM header, an 8-byte COMM chunk header and an 18-byte COMM body. The FORM size
    // at bytes 4..7 stays zero.
    Bytes b(12 + 8 + 18, 0);
    std::memcpy(b.data(), "FORM", 4);
    std::memcpy(b.data() + 8, "AIFFCOMM", 8);
    // COMM size 18, then 2 channels, the frame count and 16-bit samples.
    PutBe(b, 16, 18, 4);
    PutBe(b, 20, 2, 2);
    PutBe(b, 22, frames, 4);
    PutBe(b, 26, 16, 2);
    // The exponent is the index of the rate's highest set bit. For 48000 it is 15, since 32768 <=
    // 48000 < 65536.
    int exponent = 0;
    while ((std::uint64_t{1} << (exponent + 1)) <= rate) ++exponent;
    // The 80-bit extended field holds a biased exponent, then the mantissa with an explicit
    // leading one at bit 31 of its first word. For 48000 it stores 16398 and 48000 << 16, and the
    // low four mantissa bytes stay zero.
    PutBe(b, 28, 16383 + exponent, 2);
    PutBe(b, 30, std::uint64_t{rate} << (31 - exponent), 4);
    return b;
}

Bytes FlacHead(std::uint32_t rate, std::uint64_t frames) {
    Bytes b(42, 0);
    std::memcpy(b.data(), "fLaC", 4);
    // The top bit marks the last metadata block. Type 0 with length 34 is STREAMINFO, so the whole
    // head is 4 + 4 + 34 = 42 bytes.
    PutBe(b, 4, 0x80000000u + 34, 4);
    const std::size_t info = 18;
    // The 20-bit rate starts 10 bytes into STREAMINFO, which itself starts at byte 8. For 96000 =
    // 0x17700 the bytes are 0x17, 0x70, then a zero nibble.
    b[info] = static_cast<std::uint8_t>(rate >> 12);
    b[info + 1] = static_cast<std::uint8_t>(rate >> 4);
    // The low rate nibble comes first, then three bits of channels minus one (1, for two
    // channels). The byte's low bit is the top bit of bits-per-sample minus one.
    b[info + 2] = static_cast<std::uint8_t>(((rate & 0xf) << 4) | (1 << 1));
    // 15 in the high nibble makes bits-per-sample minus one equal 15, so samples are 16-bit. The
    // low nibble holds the top 4 of the 36 frame-count bits, and a count of 0 is the
    // unknown-length case below.
    b[info + 3] = static_cast<std::uint8_t>((15 << 4) | (frames >> 32));
    PutBe(b, info + 4, frames & 0xffffffffu, 4);
    return b;
}

// An Ogg page of one packet, its CRC as the format defines it (bit by bit here).
Bytes OggPage(std::uint64_t granule, std::uint32_t serial, const Bytes& packet,
              bool goodCrc = true) {
    Bytes b(27, 0);
    std::memcpy(b.data(), "OggS", 4);
    PutLe(b, 6, granule, 8);
    PutLe(b, 14, serial, 4);
    // Lacing is 255 for each full segment, then the remainder. A packet that is a multiple of 255
    // long ends with a 0 segment and so is complete on this page.
    std::size_t left = packet.size();
    Bytes lacing;
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    // The segment count goes at byte 26. The version, header type and page sequence stay zero.
    b[26] = static_cast<std::uint8_t>(lacing.size());
    b = Join({b, lacing, packet});
    // CRC-32 with polynomial 0x04c11db7, initial 0, not reflected, taken over the whole page while
    // its CRC field is still zero. goodCrc false flips the low bit so the page fails its check.
    std::uint32_t crc = 0;
    for (std::uint8_t byte : b) {
        crc ^= std::uint32_t{byte} << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    PutLe(b, 22, goodCrc ? crc : crc ^ 1, 4);
    return b;
}

Bytes OpusHead(std::uint16_t preSkip) {
    Bytes b = Join({Text("OpusHead"), Bytes(11, 0)});
    // Version 1, two channels, pre-skip at byte 10 and input rate at byte 12. The expected hour
    // below comes from the granule minus the pre-skip over 48000, not from this 44100.
    b[8] = 1;
    b[9] = 2;
    PutLe(b, 10, preSkip, 2);
    PutLe(b, 12, 44100, 4);
    return b;
}

Bytes VorbisHead(std::uint32_t rate) {
    // Packet type 1 and "vorbis" come first, then a zero 4-byte version, channels at byte 11 and
    // the rate at byte 12, in 30 bytes.
    Bytes b = Join({Bytes{1}, Text("vorbis"), Bytes(23, 0)});
    b[11] = 2;
    PutLe(b, 12, rate, 4);
    return b;
}

// An MPEG audio frame: its header and a silent body of the length the header gives.
struct Mp3Form {
    int version;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    int layer;
    int bitrateIndex;
    int rateIndex;
    bool mono;
    std::size_t bytes;  // the frame's length, as the tables give it
};
Bytes Mp3Frame(const Mp3Form& f, const Bytes& body = {}) {
    Bytes b(f.bytes, 0);
    b[0] = 0xff;
    // 0xe0 completes the sync bits. The version goes in bits 4..3 and the layer as 4 - layer (1
    // for layer III). Bit 0 is set, meaning no CRC follows the header.
    b[1] = static_cast<std::uint8_t>(0xe0 | (f.version << 3) | ((4 - f.layer) << 1) | 1);
    // The padding bit stays 0, so each frame is exactly the table length.
    b[2] = static_cast<std::uint8_t>((f.bitrateIndex << 4) | (f.rateIndex << 2));
    // Channel mode 3 (mono) goes in the top two bits. It also fixes how much side info precedes a
    // Xing tag.
    b[3] = f.mono ? 0xc0 : 0x00;
    // The body must fit within bytes - 4.
    std::copy(body.begin(), body.end(), b.begin() + 4);
    return b;
}
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}
Bytes Repeat(const Bytes& b, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// MPEG 1 layer III, 128 kbit/s at 44.1 kHz: 417 bytes a frame. MPEG 2 layer III, 32 kbit/s at
// 22.05 kHz, mono: 104 bytes. MPEG 2.5 layer III, 8 kbit/s at 8 kHz: 72 bytes.
const Mp3Form kCd{3, 3, 9, 0, false, 417};
const Mp3Form kLow{2, 3, 4, 0, true, 104};
// A frame carries 1152 samples in MPEG 1 layer III and 576 in MPEG 2 and 2.5, as the expected
// durations below assume.
const Mp3Form kLowest{0, 3, 1, 2, true, 72};

Bytes XingBody(std::uint32_t frames, const char* tag = "Xing", std::size_t side = 32) {
    // The tag sits after the side info: 32 bytes for MPEG 1 stereo, 9 for MPEG 2 mono. Flags 0x0f
    // come first, then the frame count.
    Bytes b(side + 12, 0);
    std::memcpy(b.data() + side, tag, 4);
    PutBe(b, side + 4, 0x0f, 4);
    PutBe(b, side + 8, frames, 4);
    return b;
}

Bytes VbriBody(std::uint32_t frames) {
    Bytes b(32 + 18, 0);
    std::memcpy(b.data() + 32, "VBRI", 4);
    // The VBRI frame count lies 14 bytes into the tag, which starts 32 bytes after the frame
    // header.
    PutBe(b, 32 + 14, frames, 4);
    return b;
}

Bytes Id3v2(std::uint32_t size) {
    // "ID3" version 4.0 with no flags and a 4-byte size, 7 bits per byte, counting only the body.
    // 3000 stores 0, 0, 23, 56, and the tag is 3010 bytes long.
    Bytes b = Join({Text("ID3"), Bytes{4, 0, 0}, Bytes(4, 0), Bytes(size, 0)});
    for (int i = 0; i < 4; ++i)
        b[6 + i] = static_cast<std::uint8_t>((size >> (7 * (3 - i))) & 0x7f);
    return b;
}

struct Window {
    std::uint64_t at;
    Bytes bytes;
};

SoundDuration Judge(const std::vector<Window>& windows, std::uint64_t size) {
    std::vector<FileWindow> spans;
    for (const Window& w : windows) spans.push_back({w.at, w.bytes});
    return JudgeSoundDuration(spans, size);
}

// A file whose start and end are the windows a caller reads first.
std::vector<Window> HeadAndTail(const Bytes& head, const Bytes& tail, std::uint64_t size) {
    // The tail window ends at the file's last byte, so the tail can be no longer than size.
    return {{0, head}, {size - tail.size(), tail}};
}

// The start of an MP3 file of `size` bytes, and its silent end.
std::vector<Window> Mp3File(const Bytes& head, std::uint64_t size) {
    // The 256 zero bytes at the end hold no frame.
    return HeadAndTail(head, Bytes(256, 0), size);
}

constexpr std::uint64_t kHour = 3600;

TEST(SoundDuration, HeadersSayHowLongEveryKindOfFilePlays) {
    struct Case {
        const char* name;
        std::vector<Window> windows;
        std::uint64_t size;
        const char* format;
        double seconds;
    };
    const Bytes opusFirst = OggPage(0, 7, OpusHead(312));
    // The granule counts 48 kHz samples including the 312 pre-skip, so kHour * 48000 + 312 makes
    // exactly one hour.
    const Bytes opusLast = OggPage(kHour * 48000 + 312, 7, Bytes(300, 9));
    const std::uint64_t opusSize = 1900 * 1024;
    const Bytes vorbisFirst = OggPage(0, 3, VorbisHead(44100));
    const Bytes vorbisLast = OggPage(90 * 44100, 3, Bytes(100, 1));
    // The stream's last page, then a page of another stream chained after it: not its length.
    const Bytes chained =
        Join({OggPage(40 * 44100, 3, Bytes(50, 1)), OggPage(5, 99, Bytes(50, 1))});
    const Bytes cbr = Repeat(Mp3Frame(kCd), 4);
    // 10000 frames of 417 bytes at 128 kbit/s play 4170000 * 8 / 128000 = 260.625 s.
    const std::uint64_t cbrSize = 417ull * 10000;
    // A 128-byte ID3v1 tag. In the tagged case the size is 3138 = 3010 + 128, so the audio bytes
    // are cbrSize again and the duration is unchanged.
    const Bytes id3v1 = Join({Text("TAG"), Bytes(125, 0)});
    // A WAV claiming 0xffffffff bytes is held to the 22050 * 2 * 30 bytes actually present, giving
    // 30 s. MP3 without a Xing or VBRI tag is timed as audio bytes times 8 over the bitrate: 600 *
    // 4000 bytes at 32 kbit/s give 600 s, and kHour * 1000 bytes at 8 kbit/s give an hour. Tagged
    // files use frames times samples per frame over the rate, whatever the file size.
    const Case cases[] = {
        {"WAV 44.1 kHz stereo, ten minutes",
         {{0, WavHead(44100, 2, 600 * 176400)}},
         44 + 600ull * 176400,
         "WAV",
         600},
        {"WAV claiming more than the file holds",
         {{0, WavHead(22050, 1, 0xffffffffu)}},
         44 + 22050ull * 2 * 30,
         "WAV",
         30},
        {"WAV with notes before the samples",
         {{0, WavHead(48000, 1, 96000, {{"LIST", Bytes(301, 0)}})}},
         1000000,
         "WAV",
         1},
        {"AIFF 48 kHz, an hour", {{0, AiffHead(48000, kHour * 48000)}}, 2000000, "AIFF", kHour},
        {"FLAC 96 kHz, 61 seconds", {{0, FlacHead(96000, 61ull * 96000)}}, 4000000, "FLAC", 61},
        {"Ogg Opus, an hour at 1.9 MiB", HeadAndTail(opusFirst, opusLast, opusSize), opusSize,
         "Ogg Opus", kHour},
        {"Ogg Opus with its last page short of the tail window's end",
         HeadAndTail(opusFirst, Join({opusLast, Bytes(20, 0)}), opusSize), opusSize, "Ogg Opus",
         kHour},
        {"Ogg Vorbis, 90 seconds", HeadAndTail(vorbisFirst, vorbisLast, 500000), 500000,
         "Ogg Vorbis", 90},
        {"Ogg Vorbis chained to another stream", HeadAndTail(vorbisFirst, chained, 500000), 500000,
         "Ogg Vorbis", 40},
        {"MP3 constant 128 kbit/s", Mp3File(cbr, cbrSize), cbrSize, "MP3", cbrSize * 8 / 128000.0},
        {"MP3 after an ID3v2 tag, before an ID3v1 tag",
         HeadAndTail(Join({Id3v2(3000), cbr}), id3v1, 3138 + cbrSize), 3138 + cbrSize, "MP3",
         cbrSize * 8 / 128000.0},
        {"MP3 32 kbit/s mono, ten minutes", Mp3File(Repeat(Mp3Frame(kLow), 3), 600ull * 4000),
         600ull * 4000, "MP3", 600},
        {"MP3 with a Xing header", Mp3File(Join({Mp3Frame(kCd, XingBody(2000)), cbr}), 9999999),
         9999999, "MP3", 2000 * 1152 / 44100.0},
        {"MP3 with an Info header, MPEG 2 mono",
         Mp3File(Join({Mp3Frame(kLow, XingBody(5000, "Info", 9)), Repeat(Mp3Frame(kLow), 2)}),
                 9999999),
         9999999, "MP3", 5000 * 576 / 22050.0},
        {"MP3 with a VBRI header", Mp3File(Join({Mp3Frame(kCd, VbriBody(300)), cbr}), 9999999),
         9999999, "MP3", 300 * 1152 / 44100.0},
        {"MPEG 2.5 at 8 kbit/s, an hour", Mp3File(Repeat(Mp3Frame(kLowest), 3), kHour * 1000),
         kHour * 1000, "MP3", kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundDuration d = Judge(c.windows, c.size);
        ASSERT_EQ(d.kind, SoundDuration::Kind::known);
        EXPECT_EQ(d.format, c.format);
        // The tolerance scales with the expected length.
        EXPECT_NEAR(d.seconds, c.seconds, 1e-6 * c.seconds);
    }
}

TEST(SoundDuration, AskForTheBytesBeyondTheWindowsAndThenKnow) {
    // The samples after 200 KiB of notes: the start of the file does not reach their chunk.
    const Bytes head = WavHead(44100, 2, 176400 * 70, {{"JUNK", Bytes(200 * 1024, 0)}});
    const std::uint64_t size = head.size() + 176400ull * 70;
    const Bytes start(head.begin(), head.begin() + kDurationReadBytes);
    const SoundDuration first = Judge({{0, start}}, size);
    ASSERT_EQ(first.kind, SoundDuration::Kind::needs);
    // The data chunk header begins after the 12-byte RIFF header, the 24-byte format chunk, the
    // 8-byte JUNK header and its 200 KiB body.
    const std::uint64_t chunk = 12 + 24 + 8 + 200 * 1024;
    EXPECT_EQ(first.needAt, chunk);
    const Bytes rest(head.begin() + static_cast<long>(chunk), head.end());
    const SoundDuration then = Judge({{0, start}, {chunk, rest}}, size);
    ASSERT_EQ(then.kind, SoundDuration::Kind::known);
    // 176400 * 70 data bytes at 176400 bytes per second make 70 s.
    EXPECT_DOUBLE_EQ(then.seconds, 70);

    // An MP3 after a cover picture larger than the first window.
    const Bytes tagged = Join({Id3v2(100000), Repeat(Mp3Frame(kCd), 3)});
    // The first frame begins at 100010, after the 10-byte ID3v2 header and its 100000-byte body.
    const std::uint64_t mp3Size = 100010 + 417ull * 1000;
    const SoundDuration mp3 = Judge({{0, Bytes(tagged.begin(), tagged.begin() + 65536)}}, mp3Size);
    ASSERT_EQ(mp3.kind, SoundDuration::Kind::needs);
    EXPECT_EQ(mp3.needAt, 100010u);
    // An Ogg file of which only the start was read: its end is needed.
    const Bytes opus = OggPage(0, 1, OpusHead(0));
    const SoundDuration ogg = Judge({{0, opus}}, 1000000);
    ASSERT_EQ(ogg.kind, SoundDuration::Kind::needs);
    // The tail it asks for is kDurationReadBytes long and ends at the file's end.
    EXPECT_EQ(ogg.needAt, 1000000 - kDurationReadBytes);
}

TEST(SoundDuration, FilesWhoseHeadersSayNothingAreUnknown) {
    struct Case {
        const char* name;
        std::vector<Window> windows;
        std::uint64_t size;
    };
    const Bytes ones(4096, 0xff);
    const Bytes opusFirst = OggPage(0, 7, OpusHead(0));
    // Speex is not among the Ogg codecs judged. A page that fails its CRC is not used, and neither
    // is a tail with no page of the stream. A single frame followed by noise is not taken as MP3,
    // and each MP3 case above that is judged known starts with at least two valid frames in a row.
    const Case cases[] = {
        {"text", {{0, Text("just some words, no sound in them at all")}}, 41},
        {"bytes of 0xff", {{0, ones}}, 5 << 20},
        {"an empty file", {{0, {}}}, 0},
        {"a WAV file without its format", {{0, RiffWavBytes({DataChunk(100)})}}, 144},
        {"a WAV file cut in its header", {{0, Cut(WavHead(44100, 1, 100), 30)}}, 30},
        {"FLAC of unknown length", {{0, FlacHead(44100, 0)}}, 100000},
        {"Ogg Speex",
         HeadAndTail(OggPage(0, 2, Join({Text("Speex   "), Bytes(60, 0)})),
                     OggPage(900000, 2, Bytes(10, 0)), 300000),
         300000},
        {"Ogg Opus whose last page is damaged",
         HeadAndTail(opusFirst, OggPage(48000 * 100, 7, Bytes(30, 0), false), 300000), 300000},
        {"Ogg Opus with no page of its stream at its end",
         HeadAndTail(opusFirst, Bytes(70000, 0), 300000), 300000},
        {"one MPEG frame header and noise", {{0, Join({Mp3Frame(kCd), Bytes(2000, 0x55)})}}, 2417},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Judge(c.windows, c.size).kind, SoundDuration::Kind::unknown);
    }
}

}  // namespace
}  // namespace brevik

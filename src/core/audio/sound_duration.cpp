#include "core/audio/sound_duration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace brevik {
namespace {

// The bytes of the file the windows hold. A read the windows cannot answer notes the first
// byte it needed (a read past the end of the file notes nothing: the file is cut short).
class Windows {
  public:
    Windows(std::span<const FileWindow> windows, std::uint64_t size)
        : windows_(windows), size_(size) {}

    std::uint64_t Size() const { return size_; }

    std::optional<std::span<const std::uint8_t>> At(std::uint64_t at, std::uint64_t n) {
        if (at > size_ || n > size_ - at) return std::nullopt;
        if (n == 0) return std::span<const std::uint8_t>();
        for (const FileWindow& w : windows_) {
            if (at >= w.at && at - w.at <= w.bytes.size() && n <= w.bytes.size() - (at - w.at)) {
                return w.bytes.subspan(static_cast<std::size_t>(at - w.at),
                                       static_cast<std::size_t>(n));
            }
        }
        if (!need_) need_ = at;
        return std::nullopt;
    }

    // Up to n bytes from `at`: as many as the window that holds `at` has, the first of them
    // noted as needed when none does.
    std::optional<std::span<const std::uint8_t>> AtMost(std::uint64_t at, std::uint64_t n) {
        std::optional<std::span<const std::uint8_t>> most;
        for (const FileWindow& w : windows_) {
            if (at >= w.at && at - w.at < w.bytes.size()) {
                auto from = w.bytes.subspan(static_cast<std::size_t>(at - w.at));
                from =
                    from.first(static_cast<std::size_t>(std::min<std::uint64_t>(from.size(), n)));
                if (!most || from.size() > most->size()) most = from;
            }
        }
        if (!most && at < size_ && !need_) need_ = at;
        return most;
    }

    // The window that reaches the end of the file (the longest such), or when none does, the
    // last kDurationReadBytes of the file noted as needed.
    std::optional<std::span<const std::uint8_t>> End() {
        std::optional<std::span<const std::uint8_t>> end;
        for (const FileWindow& w : windows_) {
            if (w.at + w.bytes.size() == size_ && (!end || w.bytes.size() > end->size())) {
                end = w.bytes;
            }
        }
        if (!end && !need_) need_ = size_ - std::min(size_, kDurationReadBytes);
        return end;
    }

    std::optional<std::uint64_t> Need() const { return need_; }

  private:
    std::span<const FileWindow> windows_;
    std::uint64_t size_;
    std::optional<std::uint64_t> need_;
};

using Bytes = std::span<const std::uint8_t>;

std::uint32_t Le16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Le32(Bytes b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}
std::uint64_t Le64(Bytes b, std::size_t at) {
    return Le32(b, at) | (std::uint64_t{Le32(b, at + 4)} << 32);
}
std::uint32_t Be16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t Be32(Bytes b, std::size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}
bool Tag(Bytes b, std::size_t at, std::string_view tag) {
    return b.size() >= at + tag.size() && std::equal(tag.begin(), tag.end(), b.subspan(at).begin());
}

SoundDuration Known(std::string format, double seconds) {
    SoundDuration d;
    d.kind = SoundDuration::Kind::known;
    d.format = std::move(format);
    d.seconds = seconds;
    return d;
}

// A judgement that stopped: for want of bytes the windows lack, or for good.
SoundDuration Stopped(const Windows& file, std::string format) {
    SoundDuration d;
    d.format = std::move(format);
    if (file.Need()) {
        d.kind = SoundDuration::Kind::needs;
        d.needAt = *file.Need();
    }
    return d;
}

// Chunks walked at most: a file of more is no sound file anyone made.
constexpr int kMostChunks = 4096;

SoundDuration Wav(Windows& file) {
    std::uint32_t rate = 0;
    std::uint32_t blockAlign = 0;
    std::uint64_t at = 12;
    for (int n = 0; n < kMostChunks && at + 8 <= file.Size(); ++n) {
        auto header = file.At(at, 8);
        if (!header) return Stopped(file, "WAV");
        const std::uint32_t size = Le32(*header, 4);
        if (Tag(*header, 0, "fmt ")) {
            auto fmt = file.At(at + 8, 16);
            if (!fmt) return Stopped(file, "WAV");
            rate = Le32(*fmt, 4);
            blockAlign = Le16(*fmt, 12);
        } else if (Tag(*header, 0, "data")) {
            if (!rate || !blockAlign) break;
            const std::uint64_t bytes = std::min<std::uint64_t>(size, file.Size() - at - 8);
            return Known("WAV", static_cast<double>(bytes / blockAlign) / rate);
        }
        at += 8 + std::uint64_t{size} + (size % 2);
    }
    return Stopped(file, "WAV");
}

SoundDuration Aiff(Windows& file) {
    std::uint64_t at = 12;
    for (int n = 0; n < kMostChunks && at + 8 <= file.Size(); ++n) {
        auto header = file.At(at, 8);
        if (!header) return Stopped(file, "AIFF");
        const std::uint32_t size = Be32(*header, 4);
        if (Tag(*header, 0, "COMM")) {
            auto comm = file.At(at + 8, 18);
            if (!comm) return Stopped(file, "AIFF");
            // The rate is an 80-bit extended float.
            const int exponent = static_cast<int>(Be16(*comm, 8) & 0x7fff) - 16383;
            const double rate = std::ldexp(Be32(*comm, 10), exponent - 31) +
                                std::ldexp(Be32(*comm, 14), exponent - 63);
            if (!(rate > 0) || !std::isfinite(rate)) break;
            return Known("AIFF", Be32(*comm, 2) / rate);
        }
        at += 8 + std::uint64_t{size} + (size % 2);
    }
    return Stopped(file, "AIFF");
}

SoundDuration Flac(Windows& file) {
    // STREAMINFO, always the first block: the rate in 20 bits, the length in 36 (0: unknown).
    auto info = file.At(4, 22);
    if (!info || ((*info)[0] & 0x7f) != 0) return Stopped(file, "FLAC");
    const Bytes b = info->subspan(14);
    const std::uint32_t rate =
        (std::uint32_t{b[0]} << 12) | (std::uint32_t{b[1]} << 4) | (b[2] >> 4u);
    const std::uint64_t frames = (std::uint64_t{b[3] & 0x0fu} << 32) | Be32(b, 4);
    if (!rate || !frames) return Stopped(file, "FLAC");
    return Known("FLAC", static_cast<double>(frames) / rate);
}

// ---- Ogg ----

// The CRC of an Ogg page (polynomial 0x04c11db7, nothing reflected), its own field as zeros.
std::uint32_t OggCrc(Bytes page) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

struct OggPage {
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::size_t headerSize = 0;
    std::size_t size = 0;  // header and body
};

// The page that starts `bytes`, when it is whole there and its CRC is right.
std::optional<OggPage> PageAt(Bytes bytes) {
    if (bytes.size() < 27 || !Tag(bytes, 0, "OggS") || bytes[4] != 0) return std::nullopt;
    const std::size_t segments = bytes[26];
    if (bytes.size() < 27 + segments) return std::nullopt;
    OggPage page{Le64(bytes, 6), Le32(bytes, 14), 27 + segments, 27 + segments};
    for (std::size_t i = 0; i < segments; ++i) page.size += bytes[27 + i];
    if (bytes.size() < page.size || OggCrc(bytes.first(page.size)) != Le32(bytes, 22)) {
        return std::nullopt;
    }
    return page;
}

SoundDuration Ogg(Windows& file) {
    // The first page: the stream's identification header, whose rate counts its granules.
    auto header = file.At(0, 27);
    if (!header) return Stopped(file, "Ogg");
    auto lacing = file.At(27, (*header)[26]);
    if (!lacing) return Stopped(file, "Ogg");
    std::uint64_t size = 27 + lacing->size();
    for (std::uint8_t n : *lacing) size += n;
    auto whole = file.At(0, size);
    if (!whole) return Stopped(file, "Ogg");
    const std::optional<OggPage> first = PageAt(*whole);
    if (!first) return Stopped(file, "Ogg");
    const Bytes packet = whole->subspan(first->headerSize);
    std::string format;
    double rate = 0;
    std::uint64_t skip = 0;
    if (Tag(packet, 0, "OpusHead") && packet.size() >= 12) {
        // Opus counts granules at 48 kHz whatever the input was, from the pre-skip on.
        format = "Ogg Opus";
        rate = 48000;
        skip = Le16(packet, 10);
    } else if (Tag(packet, 0, "\x01vorbis") && packet.size() >= 16) {
        format = "Ogg Vorbis";
        rate = Le32(packet, 12);
    }
    if (format.empty() || !(rate > 0)) return Stopped(file, "Ogg");
    // The last whole page of the stream in the file's last bytes: its granule position is
    // the length.
    auto tail = file.End();
    if (!tail) return Stopped(file, format);
    for (std::size_t at = tail->size() >= 27 ? tail->size() - 27 + 1 : 0; at-- > 0;) {
        if ((*tail)[at] != 'O') continue;
        auto page = PageAt(tail->subspan(at));
        if (!page || page->serial != first->serial || page->granule == ~std::uint64_t{0}) continue;
        if (page->granule > (std::uint64_t{1} << 62)) break;
        return Known(format,
                     static_cast<double>(page->granule - std::min(page->granule, skip)) / rate);
    }
    return Stopped(file, format);
}

// ---- MP3 ----

struct Mp3Frame {
    bool mpeg1 = false;
    int layer = 0;
    std::uint32_t rate = 0;
    std::uint32_t kbps = 0;
    bool mono = false;
    std::uint32_t samples = 0;  // per frame
    std::uint32_t bytes = 0;    // the frame's length
};

std::optional<Mp3Frame> FrameAt(Bytes b) {
    if (b.size() < 4 || b[0] != 0xff || (b[1] & 0xe0) != 0xe0) return std::nullopt;
    const int version = (b[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrate = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrate == 0 || bitrate == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    static constexpr std::uint16_t kKbps[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // layers II, III
    };
    static constexpr std::uint32_t kRates[3] = {44100, 48000, 32000};
    Mp3Frame f;
    f.mpeg1 = version == 3;
    f.layer = 4 - layerBits;
    f.rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    f.kbps = kKbps[f.mpeg1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4)][bitrate - 1];
    f.mono = (b[3] >> 6) == 3;
    const std::uint32_t padding = (b[2] >> 1) & 1;
    f.samples = f.layer == 1 ? 384 : (f.layer == 3 && !f.mpeg1) ? 576 : 1152;
    f.bytes = f.layer == 1 ? (12 * f.kbps * 1000 / f.rate + padding) * 4
                           : f.samples / 8 * f.kbps * 1000 / f.rate + padding;
    return f;
}

SoundDuration Mp3(Windows& file) {
    // ID3v2 tags before the first frame: their size is in their header.
    std::uint64_t start = 0;
    for (int n = 0; n < 8; ++n) {
        auto tag = file.At(start, 10);
        if (!tag) return Stopped(file, "MP3");
        if (!Tag(*tag, 0, "ID3")) break;
        const Bytes t = *tag;
        const std::uint64_t size = (std::uint64_t{t[6] & 0x7fu} << 21) | ((t[7] & 0x7fu) << 14) |
                                   ((t[8] & 0x7fu) << 7) | (t[9] & 0x7fu);
        start += 10 + size + ((t[5] & 0x10) ? 10 : 0);
    }
    if (start >= file.Size()) return Stopped(file, "MP3");
    auto window = file.AtMost(start, kDurationReadBytes);
    if (!window) return Stopped(file, "MP3");
    const Bytes w = *window;
    // The first frame whose next frame follows it where its length says (or the file ends):
    // a lone 0xff byte in a tag or picture is no frame.
    for (std::size_t at = 0; at + 4 <= w.size(); ++at) {
        auto frame = FrameAt(w.subspan(at));
        if (!frame) continue;
        const std::size_t next = at + frame->bytes;
        if (next + 4 <= w.size()) {
            auto second = FrameAt(w.subspan(next));
            if (!second || second->rate != frame->rate || second->layer != frame->layer) continue;
        }
        const double rate = frame->rate;
        // A Xing (or Info) header after the side information, or a VBRI header at 32 bytes,
        // counts the frames.
        const std::size_t side = frame->mpeg1 ? (frame->mono ? 17 : 32) : (frame->mono ? 9 : 17);
        const Bytes body = w.subspan(at + 4);
        if ((Tag(body, side, "Xing") || Tag(body, side, "Info")) && body.size() >= side + 12 &&
            (Be32(body, side + 4) & 1)) {
            return Known("MP3", Be32(body, side + 8) * static_cast<double>(frame->samples) / rate);
        }
        if (Tag(body, 32, "VBRI") && body.size() >= 32 + 18) {
            return Known("MP3", Be32(body, 32 + 14) * static_cast<double>(frame->samples) / rate);
        }
        // Else every frame has the first one's bit rate; an ID3v1 tag ends the file.
        std::uint64_t audio = file.Size() - start - at;
        auto end = file.At(file.Size() - std::min<std::uint64_t>(file.Size(), 128),
                           std::min<std::uint64_t>(file.Size(), 128));
        if (!end) return Stopped(file, "MP3");
        if (end->size() == 128 && Tag(*end, 0, "TAG") && audio >= 128) audio -= 128;
        return Known("MP3", static_cast<double>(audio) * 8 / (frame->kbps * 1000.0));
    }
    return Stopped(file, "MP3");
}

}  // namespace

SoundDuration JudgeSoundDuration(std::span<const FileWindow> windows, std::uint64_t fileSize) {
    Windows file(windows, fileSize);
    auto head = file.At(0, std::min<std::uint64_t>(fileSize, 12));
    if (!head) return Stopped(file, "");
    const Bytes b = *head;
    if (Tag(b, 0, "RIFF") && Tag(b, 8, "WAVE")) return Wav(file);
    if (Tag(b, 0, "FORM") && (Tag(b, 8, "AIFF") || Tag(b, 8, "AIFC"))) return Aiff(file);
    if (Tag(b, 0, "fLaC")) return Flac(file);
    if (Tag(b, 0, "OggS")) return Ogg(file);
    if (Tag(b, 0, "ID3") || FrameAt(b)) return Mp3(file);
    return {};
}

}  // namespace brevik

#pragma once

// Standard MIDI Files written byte by byte in a test, independently of the writer under test.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace brevik::test {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A chunk: its four-letter type, its length, its body.
inline Bytes Chunk(const std::string& type, const Bytes& body) {
    Bytes out(type.begin(), type.end());
    Append(out, Be32(static_cast<std::uint32_t>(body.size())));
    Append(out, body);
    return out;
}

inline Bytes Header(int format, int tracks, int division) {
    return Chunk("MThd",
                 {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
                  static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
                  static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
}

// A track of the given event bytes (delta times included) and its end of track.
inline Bytes Track(const Bytes& events) {
    Bytes body = events;
    Append(body, {0x00, 0xFF, 0x2F, 0x00});
    return Chunk("MTrk", body);
}

// A whole file: the header, then the chunks.
inline Bytes Smf(int format, int division, std::initializer_list<Bytes> tracks) {
    Bytes out = Header(format, static_cast<int>(tracks.size()), division);
    for (const Bytes& t : tracks) Append(out, t);
    return out;
}

// A variable-length quantity, written the long way round.
inline Bytes Vlq(std::uint32_t v) {
    Bytes out = {static_cast<std::uint8_t>(v & 0x7F)};
    while (v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

// A tempo meta event after `delta` ticks.
inline Bytes Tempo(std::uint32_t delta, std::uint32_t microseconds) {
    Bytes out = Vlq(delta);
    Append(out,
           {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microseconds >> 16),
            static_cast<std::uint8_t>(microseconds >> 8), static_cast<std::uint8_t>(microseconds)});
    return out;
}

// A note-on on the drum channel after `delta` ticks.
inline Bytes Drum(std::uint32_t delta, int note, int velocity = 100) {
    Bytes out = Vlq(delta);
    Append(out, {0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
    return out;
}

}  // namespace brevik::test

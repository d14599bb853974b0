#include "core/audio/word_io.h"

namespace brevik {

namespace {

// Byte access without taking the stream's lock each time: a stream is used by one thread.
#ifdef _WIN32
int GetByteUnlocked(std::FILE* stream) {
    return _getc_nolock(stream);
}
int PutByteUnlocked(int c, std::FILE* stream) {
    return _putc_nolock(c, stream);
}
#else
int GetByteUnlocked(std::FILE* stream) {
    return getc_unlocked(stream);
}
int PutByteUnlocked(int c, std::FILE* stream) {
    return putc_unlocked(c, stream);
}
#endif

}  // namespace

std::optional<std::uint8_t> ReadByte(std::FILE* stream) {
    int c = GetByteUnlocked(stream);
    if (c == EOF) return std::nullopt;
    return static_cast<std::uint8_t>(c);
}

std::optional<std::uint16_t> ReadWord(std::FILE* stream, bool lowByteFirst) {
    std::optional<std::uint8_t> first = ReadByte(stream);
    if (!first) return std::nullopt;
    std::optional<std::uint8_t> second = ReadByte(stream);
    if (!second) return std::nullopt;
    return lowByteFirst ? static_cast<std::uint16_t>(*first | (*second << 8))
                        : static_cast<std::uint16_t>((*first << 8) | *second);
}

bool WriteByte(std::FILE* stream, unsigned value) {
    return PutByteUnlocked(static_cast<int>(value & 0xFF), stream) != EOF;
}

bool WriteWord(std::FILE* stream, unsigned value, bool lowByteFirst) {
    unsigned low = value & 0xFF;
    unsigned high = (value >> 8) & 0xFF;
    return WriteByte(stream, lowByteFirst ? low : high) &&
           WriteByte(stream, lowByteFirst ? high : low);
}

}  // namespace brevik

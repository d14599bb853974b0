#include "core/audio/word_io.h"

namespace brevik {

namespace {

// Byte access without taking the stream's lock each time: a stream is used by one thread.
#ifdef _WIN32
int GetByteUnlocked(std::FILE* stream) { return _getc_nolock(stream); }
int PutByteUnlocked(int c, std::FILE* stream) { return _putc_nolock(c, stream); }
#else
int GetByteUnlocked(std::FILE* stream) { return getc_unlocked(stream); }
int PutByteUnlocked(int c, std::FILE* stream) { return putc_unlocked(c, stream); }
#endif

}  // namespace

int ReadByte(std::FILE* stream, std::uint8_t& byte) {
    int c = GetByteUnlocked(stream);
    if (c == EOF) return -1;
    byte = static_cast<std::uint8_t>(c);
    return 0;
}

int ReadWord(std::FILE* stream, std::uint16_t& word, bool lowByteFirst) {
    word = 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    if (ReadByte(stream, first) != 0) return -1;
    if (ReadByte(stream, second) != 0) return -2;
    word = lowByteFirst ? static_cast<std::uint16_t>(first | (second << 8))
                        : static_cast<std::uint16_t>((first << 8) | second);
    return 1;
}

int WriteByte(std::FILE* stream, unsigned value) {
    return PutByteUnlocked(static_cast<int>(value & 0xFF), stream) == EOF ? -1 : 0;
}

int WriteWord(std::FILE* stream, unsigned value, bool lowByteFirst) {
    unsigned low = value & 0xFF;
    unsigned high = (value >> 8) & 0xFF;
    if (WriteByte(stream, lowByteFirst ? low : high) != 0) return -1;
    return WriteByte(stream, lowByteFirst ? high : low);
}

}  // namespace brevik

#include "core/audio/word_io.h"

namespace brevik {

namespace {

// Byte access without taking the stream's lock each time: a stream is used by one thread.
#ifdef _WIN32
int GetByteUnlocked(std::FILE* stream) {
    return _getc_nolock(stream);
}
#else
int GetByteUnlocked(std::FILE* stream) {
    return getc_unlocked(stream);
}
#endif

}  // namespace

std::optional<std::uint8_t> ReadByte(std::FILE* stream) {
    int c = GetByteUnlocked(stream);
    if (c == EOF) return std::nullopt;
    return static_cast<std::uint8_t>(c);
}

}  // namespace brevik

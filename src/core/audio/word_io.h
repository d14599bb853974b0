#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// Byte and 16-bit word access to buffered streams, for the few bytes a reader takes one at a
// time (a header, a test's stream). The stream's own buffer does the I/O, so a byte costs no
// system call; whole sounds and images go through blocks instead.
namespace brevik {

// The next byte; none at the end of the stream or on a read error.
std::optional<std::uint8_t> ReadByte(std::FILE* stream);

// The next two bytes as a word in the flagged byte order; none when the stream ends before
// the second byte (a last odd byte is then consumed and dropped) or on a read error.
std::optional<std::uint16_t> ReadWord(std::FILE* stream, bool lowByteFirst);

// Writes the low 8 bits of value; false when the write failed.
bool WriteByte(std::FILE* stream, unsigned value);

// Writes the low 16 bits in the flagged order; false when a write failed (the second byte is
// not tried after the first failed).
bool WriteWord(std::FILE* stream, unsigned value, bool lowByteFirst);

}  // namespace brevik

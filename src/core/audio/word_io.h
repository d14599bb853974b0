#pragma once

#include <cstdint>
#include <cstdio>

// Byte and 16-bit word access to buffered streams, the way every converter reads and writes.
// The stream's own buffer does the I/O, so a byte costs no system call.
namespace brevik {

// 0 with the byte stored; -1 at end of stream or on a read error (byte untouched).
int ReadByte(std::FILE* stream, std::uint8_t& byte);

// Sets word to 0, then reads two bytes: -1 if the first cannot be read, -2 if the second
// cannot (word stays 0); otherwise stores the word in the flagged byte order and returns 1.
int ReadWord(std::FILE* stream, std::uint16_t& word, bool lowByteFirst);

// Writes the low 8 bits of value: 0, or -1 when the write failed.
int WriteByte(std::FILE* stream, unsigned value);

// Writes the low 16 bits in the flagged order; -1 without the second byte when the first
// fails, otherwise the second write's result.
int WriteWord(std::FILE* stream, unsigned value, bool lowByteFirst);

}  // namespace brevik

#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// Byte access to buffered streams, for the few bytes a reader takes one at a time (a header's
// fields). The stream's own buffer does the I/O, so a byte costs no system call; whole sounds
// and images go through blocks instead.
namespace brevik {

// The next byte; none at the end of the stream or on a read error.
std::optional<std::uint8_t> ReadByte(std::FILE* stream);

}  // namespace brevik

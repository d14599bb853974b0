#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevik::test {

// One entry of a tar archive as the test wants it, however odd: any name (rooted, with ".."),
// any type ('0' a file, '1' a hard link, '2' a symbolic link, '3' a device, '5' a folder).
struct TarEntry {
    std::string name;
    std::string content = {};
    char type = '0';
    std::string link = {};  // where a link points
};

// A ustar archive of the entries, uncompressed, written field by field.
std::vector<std::uint8_t> TarBytes(const std::vector<TarEntry>& entries);

}  // namespace brevik::test

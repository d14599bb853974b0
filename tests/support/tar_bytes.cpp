/*
 * Builds a tar archive in memory in the ustar layout: one 512-byte header per entry, each regular
 * file's content padded to whole blocks, and two zero blocks at the end.
 */
#include "support/tar_bytes.h"

#include <algorithm>
#include <cstdio>

namespace brevik::test {

namespace {

void Put(std::vector<std::uint8_t>& block, std::size_t at, const std::string& text,
         std::size_t width) {
    // Copies at most `width` bytes and no terminator; the header starts zero-filled, so a shorter
    // text is still followed by a zero.
    std::copy_n(text.begin(), std::min(text.size(), width), block.begin() + static_cast<long>(at));
}

std::string Octal(unsigned long long value, int digits) {
    char text[32];
    // Zero-padded to `digits`: 7 digits in an 8-byte field leave its last byte zero.
    std::snprintf(text, sizeof text, "%0*llo", digits, value);
    return text;
}

}  // namespace

std::vector<std::uint8_t> TarBytes(const std::vector<TarEntry>& entries) {
    std::vector<std::uint8_t> bytes;
    for (const TarEntry& entry : entries) {
        std::vector<std::uint8_t> header(512, 0);
        Put(header, 0, entry.name, 100);
        Put(header, 100, Octal(entry.type == '5' ? 0755 : 0644, 7), 8);
        Put(header, 108, Octal(0, 7), 8);
        Put(header, 116, Octal(0, 7), 8);
        // Only type '0' entries carry a size and content; other types get size 0.
        Put(header, 124, Octal(entry.type == '0' ? entry.content.size() : 0, 11), 12);
        Put(header, 136, Octal(0, 11), 12);
        header[156] = static_cast<std::uint8_t>(entry.type);
        Put(header, 157, entry.link, 100);
        Put(header, 257,
            std::string("ustar\0"
                        "00",
                        8),
            8);
        // The checksum is summed with its own field as spaces.
        std::fill_n(header.begin() + 148, 8, ' ');
        unsigned sum = 0;
        for (const std::uint8_t b : header) sum += b;
        // Six digits suffice: the sum is at most 512 × 255 = 130560, below 8^6 = 262144; a NUL and
        // a space follow.
        Put(header, 148, Octal(sum, 6), 6);
        header[154] = 0;
        header[155] = ' ';
        bytes.insert(bytes.end(), header.begin(), header.end());
        if (entry.type == '0') {
            bytes.insert(bytes.end(), entry.content.begin(), entry.content.end());
            // Pads to the next block: a 700-byte file after its header gives 1212 bytes, rounded
            // up to 1536.
            bytes.resize((bytes.size() + 511) / 512 * 512, 0);
        }
    }
    // Two zero blocks of 512 bytes mark the end of the archive.
    bytes.resize(bytes.size() + 1024, 0);
    return bytes;
}

}  // namespace brevik::test

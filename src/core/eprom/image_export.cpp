/*
 * Turns an EPROM image into the three forms programmers load: the image with each word's two bytes
 * exchanged, Intel HEX text, or Motorola S-record text. The text forms cut the image into records
 * of up to 16 bytes, and each record builder also computes that format's checksum. ExportImage
 * picks the form by format and hands the result to WriteFileAtomically, while the name, title and
 * extension functions map the user's format names to display text and file extensions.
 */
#include "core/eprom/image_export.h"

#include "core/eprom/image_info.h"
#include "core/io/atomic_file.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

constexpr std::size_t kBytesPerRecord = 16;

// Writes exactly `digits` hex digits, most significant first, and drops higher bits:
// AppendHex(0x1A, 2) gives "1A".
void AppendHex(std::string& text, std::uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        text.push_back(kDigits[(value >> shift) & 0xF]);
    }
}

// One Intel HEX record: ":" count, 16-bit address, type, data, two's complement checksum.
void AppendHexRecord(std::string& text, std::uint16_t address, std::uint8_t type,
                     std::span<const std::uint8_t> data) {
    std::uint32_t sum =
        static_cast<std::uint32_t>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    text.push_back(':');
    AppendHex(text, static_cast<std::uint32_t>(data.size()), 2);
    AppendHex(text, address, 4);
    AppendHex(text, type, 2);
    for (std::uint8_t b : data) {
        AppendHex(text, b, 2);
        sum += b;
    }
    // Two's complement of the low byte, so all bytes of the record sum to zero. For the end record
    // the sum is 1, which gives :00000001FF.
    AppendHex(text, (0x100 - (sum & 0xFF)) & 0xFF, 2);
    text += "\r\n";
}

// One S-record: "S" type, count (address + data + checksum), address, data, ones'
// complement checksum of everything after the type.
void AppendSRecord(std::string& text, char type, std::uint32_t address, int addressBytes,
                   std::span<const std::uint8_t> data) {
    // Counts the address bytes, the data and the checksum byte; a full S3 record is 4 + 16 + 1 =
    // 21, hex 15.
    const auto count =
        static_cast<std::uint32_t>(static_cast<std::size_t>(addressBytes) + data.size() + 1);
    std::uint32_t sum = count;
    text.push_back('S');
    text.push_back(type);
    AppendHex(text, count, 2);
    AppendHex(text, address, 2 * addressBytes);
    for (int k = 0; k < addressBytes; ++k) sum += (address >> (8 * k)) & 0xFF;
    for (std::uint8_t b : data) {
        AppendHex(text, b, 2);
        sum += b;
    }
    // Ones' complement of the low byte. The S7 end record has count 5 and address 0, so a sum of 5
    // gives FA.
    AppendHex(text, ~sum & 0xFF, 2);
    text += "\r\n";
}

}  // namespace

// Exact, case-sensitive comparison with kExportFormatNames.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
    if (name == kExportFormatNames[0]) return ExportFormat::BinSwapped;
    if (name == kExportFormatNames[1]) return ExportFormat::IntelHex;
    if (name == kExportFormatNames[2]) return ExportFormat::SRecord;
    return std::nullopt;
}

std::string_view ExportFormatTitle(ExportFormat format) {
    switch (format) {
        case ExportFormat::BinSwapped:
            return "Byte-swapped binary";
        case ExportFormat::IntelHex:
            return "Intel HEX";
        case ExportFormat::SRecord:
            return "Motorola S-records";
    }
    return "";
}

std::string_view ExportFormatExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::BinSwapped:
            return ".bin";
        case ExportFormat::IntelHex:
            return ".hex";
        case ExportFormat::SRecord:
            return ".s37";
    }
    return "";
}

std::vector<std::uint8_t> SwapWordBytes(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> swapped(image.begin(), image.end());
    // The i + 1 bound leaves a trailing odd byte where it is.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

std::string IntelHexText(std::span<const std::uint8_t> image) {
    std::string text;
    // Reserves two hex digits per byte plus about 13 characters of framing per record, so the
    // string seldom has to grow.
    text.reserve(image.size() * 2 + image.size() / kBytesPerRecord * 13 + 64);
    for (std::size_t at = 0; at < image.size(); at += kBytesPerRecord) {
        // At every 64 KiB boundary, including 0, a type 04 record sets the upper 16 address bits;
        // at 0x10000 it carries 00 01.
        if (at % 0x10000 == 0) {
            // Extended linear address: the upper 16 bits of the addresses that follow.
            const auto upper = static_cast<std::uint16_t>(at >> 16);
            const std::uint8_t high[2] = {static_cast<std::uint8_t>(upper >> 8),
                                          static_cast<std::uint8_t>(upper & 0xFF)};
            AppendHexRecord(text, 0, 0x04, high);
        }
        // The last record is shorter when the image size is not a multiple of 16.
        const std::size_t n = std::min(kBytesPerRecord, image.size() - at);
        AppendHexRecord(text, static_cast<std::uint16_t>(at & 0xFFFF), 0x00, image.subspan(at, n));
    }
    AppendHexRecord(text, 0, 0x01, {});
    return text;
}

std::string SRecordText(std::span<const std::uint8_t> image, std::string_view headerName) {
    std::string text;
    text.reserve(image.size() * 2 + image.size() / kBytesPerRecord * 16 + 64);
    // 64 bytes at most, never half a UTF-8 character: programmers show the name as text.
    const std::string name = CutUtf8(headerName, 64);
    // The S0 header record has a 2-byte address of 0 and carries the name as its data.
    AppendSRecord(text, '0', 0, 2,
                  std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()),
                                                name.size()));
    for (std::size_t at = 0; at < image.size(); at += kBytesPerRecord) {
        const std::size_t n = std::min(kBytesPerRecord, image.size() - at);
        // S3 data records, whose 32-bit address is the byte offset.
        AppendSRecord(text, '3', static_cast<std::uint32_t>(at), 4, image.subspan(at, n));
    }
    // S7 end record with start address 0, in the same 32-bit width as the S3 records.
    AppendSRecord(text, '7', 0, 4, {});
    return text;
}

Status ExportImageFile(const std::string& imagePath, ExportFormat format,
                       const std::string& outputPath) {
    // A read failure is returned as is, and nothing is written.
    Result<std::vector<std::uint8_t>> read = ReadEpromImage(imagePath);
    if (!read) return read.status();
    return ExportImage(*read, imagePath, format, outputPath);
}

Status ExportImage(std::span<const std::uint8_t> image, const std::string& imagePath,
                   ExportFormat format, const std::string& outputPath) {
    std::string data;
    switch (format) {
        case ExportFormat::BinSwapped: {
            const std::vector<std::uint8_t> swapped = SwapWordBytes(image);
            data.assign(swapped.begin(), swapped.end());
            break;
        }
        case ExportFormat::IntelHex:
            data = IntelHexText(image);
            break;
        case ExportFormat::SRecord:
            data = SRecordText(image, FileNamePart(imagePath));
            break;
    }
    // imagePath is passed as the input that the output may not replace.
    return WriteFileAtomically(outputPath, data, {imagePath});
}

}  // namespace brevik

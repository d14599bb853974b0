#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace brevik {

// The forms EPROM programmers take an image in.
enum class ExportFormat {
    BinSwapped,  // each 16-bit word's two bytes exchanged: programmers disagree on the order
    IntelHex,    // Intel HEX, 32-bit extended linear addresses
    SRecord,     // Motorola S-records, S3 with 32-bit addresses
};

// The formats' names as a user gives them: "bin-swapped", "ihex", "srec".
inline constexpr std::string_view kExportFormatNames[] = {"bin-swapped", "ihex", "srec"};

// The format of one of those names; nullopt for any other name.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);

// What a user reads of a format ("Intel HEX"), and the extension of its files that programmer
// software looks for (".hex"; ".s37" for S-records with 32-bit addresses).
std::string_view ExportFormatTitle(ExportFormat format);
std::string_view ExportFormatExtension(ExportFormat format);

std::vector<std::uint8_t> SwapWordBytes(std::span<const std::uint8_t> image);
// Text with CR LF line ends, which every programmer's software reads.
std::string IntelHexText(std::span<const std::uint8_t> image);
std::string SRecordText(std::span<const std::uint8_t> image, std::string_view headerName);

// Reads a 27C400 or 27C160 image and writes it, atomically, in the given format.
Status ExportImageFile(const std::string& imagePath, ExportFormat format,
                       const std::string& outputPath);
// The same for an image read already from imagePath: what is written are the bytes whose
// checksums the user was shown, even if the file changed since. Never over imagePath itself.
Status ExportImage(std::span<const std::uint8_t> image, const std::string& imagePath,
                   ExportFormat format, const std::string& outputPath);

}  // namespace brevik

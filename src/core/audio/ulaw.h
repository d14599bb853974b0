#pragma once

#include <cstdint>
#include <string>

#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// One byte of a raw u-law sound to 16-bit PCM. The machine's own variant: bit 7 set means
// positive, nothing is inverted, and no byte decodes to 0 (magnitudes 66..32190). This is not
// G.711, which complements the byte and removes a bias of 132.
std::int16_t UlawToPcm(std::uint8_t byte);

// The default rate of an imported u-law sound.
inline constexpr std::uint32_t kDefaultUlawRate = 24000;
// The rates an import takes: five digits, as the desktop program's rate box.
inline constexpr std::uint32_t kLowestUlawRate = 10000;
inline constexpr std::uint32_t kHighestUlawRate = 99999;
// "10000 to 99999", as every face says the range.
inline std::string UlawRateRangeText() {
    return std::to_string(kLowestUlawRate) + " to " + std::to_string(kHighestUlawRate);
}

// True for the names raw u-law sounds come under (.bin, .obj, any letter case).
bool IsUlawFileName(const std::string& path);

// Turns a raw u-law file (one byte per sample) into a 16-bit mono WAV file at sampleRate.
// Fails when the input cannot be opened or read whole, the output cannot be written, or the
// input is too large for a WAV header's size fields (2 GiB or more). The output is replaced
// only when complete; the error names the file.
Status ConvertUlawFile(const std::string& inputPath, const std::string& outputPath,
                       std::uint32_t sampleRate);
// The same for a raw u-law sound from any source.
Status ConvertUlaw(ByteSource& input, const std::string& outputPath, std::uint32_t sampleRate);

}  // namespace brevik

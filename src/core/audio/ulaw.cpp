#include "core/audio/ulaw.h"

#include "core/io/path_text.h"

#include <vector>

#include "core/audio/wav_header.h"
#include "core/io/sized_input.h"

namespace brevik {

std::int16_t UlawToPcm(std::uint8_t byte) {
    int sign = byte >> 7;
    int exponent = (byte >> 4) & 0x07;
    int mantissa = byte & 0x0F;
    int magnitude = (1 << (exponent + 2)) * (2 * mantissa + 33) - 66;
    return static_cast<std::int16_t>(sign ? magnitude : -magnitude);
}

namespace {

constexpr std::uint64_t kMaxUlawBytes = kMaxWavDataBytes / 2;

}  // namespace

Status ConvertUlawFile(const std::string& inputPath, const std::string& outputPath,
                       std::uint32_t sampleRate) {
    FileSource file;
    if (Status opened = file.Open(inputPath); !opened) return opened;
    return ConvertUlaw(file, outputPath, sampleRate);
}

Status ConvertUlaw(ByteSource& source, const std::string& outputPath, std::uint32_t sampleRate) {
    // The header's sizes come first, so a stream without a known length (a pipe) is read
    // whole before anything is written.
    SizedInput input(source);
    if (Status measured = input.Measure(); !measured) return measured;
    if (input.Size() > kMaxUlawBytes) {
        return Failure(TextForMessage(source.Name()) +
                       " is too large: a WAV file cannot hold 2 GiB or more of samples");
    }
    std::vector<std::uint8_t> bytes;
    return WriteMonoWav(outputPath, InputsOf(source), sampleRate, input.Size(),
                        [&](std::span<std::int16_t> block) {
                            bytes.resize(block.size());
                            // A file that shrank while it was read fails here: the header would
                            // promise samples that are not there.
                            Status read = input.Read(bytes.data(), bytes.size());
                            for (std::size_t i = 0; read && i < block.size(); ++i)
                                block[i] = UlawToPcm(bytes[i]);
                            return read;
                        });
}

bool IsUlawFileName(const std::string& path) {
    const std::string extension = ToLowerAscii(FileNameExtension(path));
    return extension == ".bin" || extension == ".obj";
}

}  // namespace brevik

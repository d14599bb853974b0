#include "core/audio/ulaw.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/audio/wav_header.h"
#include "core/audio/word_io.h"
#include "core/io/atomic_file.h"
#include "core/io/input_file.h"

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

std::string TooLarge(const std::string& path) {
    return path + " is too large: a WAV file cannot hold 2 GiB or more of samples";
}

}  // namespace

int ConvertUlawFile(const std::string& inputPath, const std::string& outputPath,
                    std::uint32_t sampleRate, std::string* error) {
    InputFile input;
    if (!input.Open(inputPath, error)) return 1;

    // The header's sizes come first, so a stream without a known length (a pipe) is read
    // whole before anything is written.
    std::vector<std::uint8_t> streamed;
    std::uint64_t count = input.Size();
    if (!input.IsRegular()) {
        if (!input.ReadRest(streamed, error)) return 1;
        count = streamed.size();
    }
    if (count > kMaxUlawBytes) {
        if (error) *error = TooLarge(inputPath);
        return 1;
    }

    AtomicFile output(outputPath, {inputPath});
    if (!output.Open(error)) return 1;
    std::FILE* out = output.Stream();
    auto fail = [&] {
        if (error) *error = "Could not write " + outputPath + ": " + std::strerror(errno);
        return 1;
    };
    if (WriteWavHeader44(out, sampleRate, static_cast<std::uint32_t>(count * 2)) != 0) {
        return fail();
    }
    std::uint64_t written = 0;
    std::uint8_t byte = 0;
    while (written < count) {
        if (input.IsRegular()) {
            if (ReadByte(input.Stream(), byte) != 0) break;
        } else {
            byte = streamed[written];
        }
        if (WriteWord(out, static_cast<std::uint16_t>(UlawToPcm(byte)), true) != 0) return fail();
        ++written;
    }
    if (written != count) {
        // The file shrank while it was read: the header would promise samples that are not there.
        if (error) {
            *error = input.ReadFailed() ? input.ReadErrorText() : "Could not read all of " + inputPath;
        }
        return 1;
    }
    return output.Commit(error) ? 0 : 1;
}

}  // namespace brevik

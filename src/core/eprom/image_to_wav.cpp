#include "core/eprom/image_to_wav.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/audio/word_io.h"
#include "core/io/atomic_file.h"
#include "core/io/input_file.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// The first 22 words (44 bytes) of an image are skipped, so its 1,024-word header range
// still leads the output with 1,002 words of silence.
constexpr std::uint64_t kSkippedWords = 22;

}  // namespace

std::string WavPathForImage(const std::string& imagePath) {
    return ReplaceExtension(imagePath, ".wav");
}

bool ImageNameEndsInWav(const std::string& imagePath) {
    return ToLowerAscii(FileNameExtension(imagePath)) == ".wav";
}

int ConvertImageToWav(const std::string& imagePath, std::string* error) {
    if (ImageNameEndsInWav(imagePath)) {
        if (error) *error = "The image " + imagePath + " ends in .wav: it would be its own output";
        return 1;
    }
    return ConvertImageToWavFile(imagePath, WavPathForImage(imagePath), error);
}

int ConvertImageToWavFile(const std::string& imagePath, const std::string& wavPath,
                          std::string* error) {
    InputFile image;
    if (!image.Open(imagePath, error)) return 1;

    // A regular file's length fixes the header at once; a stream is read whole first.
    std::vector<std::uint8_t> streamed;
    std::uint64_t imageBytes = image.Size();
    if (!image.IsRegular()) {
        if (!image.ReadRest(streamed, error)) return 1;
        imageBytes = streamed.size();
    }
    std::uint64_t words = imageBytes / 2 > kSkippedWords ? imageBytes / 2 - kSkippedWords : 0;
    if (words * 2 > kMaxWavDataBytes) {
        if (error) *error = imagePath + " is too large: a WAV file cannot hold that many samples";
        return 1;
    }

    AtomicFile wav(wavPath, {imagePath});
    if (!wav.Open(error)) return 1;
    std::FILE* out = wav.Stream();
    auto writeFailed = [&] {
        if (error) *error = "Could not write " + wavPath + ": " + std::strerror(errno);
        return 1;
    };
    if (WriteWavHeader44(out, kSlotSampleRate, static_cast<std::uint32_t>(words * 2)) != 0) {
        return writeFailed();
    }
    std::size_t at = kSkippedWords * 2;
    std::uint16_t code = 0;
    if (image.IsRegular()) {
        for (std::uint64_t i = 0; i < kSkippedWords; ++i) ReadWord(image.Stream(), code, true);
    }
    for (std::uint64_t i = 0; i < words; ++i) {
        if (image.IsRegular()) {
            if (ReadWord(image.Stream(), code, true) != 1) {
                if (error) {
                    *error = image.ReadFailed() ? image.ReadErrorText()
                                                : "Could not read all of " + imagePath;
                }
                return 1;
            }
        } else {
            code = static_cast<std::uint16_t>(streamed[at] | (streamed[at + 1] << 8));
            at += 2;
        }
        std::int16_t pcm = OffsetToPcm(CodeToOffset(code));
        if (WriteWord(out, static_cast<std::uint16_t>(pcm), true) != 0) return writeFailed();
    }
    return wav.Commit(error) ? 0 : 1;
}

}  // namespace brevik

/*
 * Converts an image to a mono WAV, decoding each 16-bit word after the first 22 into one PCM
 * sample. The path overloads check and choose the output name, open the image, and pass a
 * ByteSource to the last overload. That overload measures the input so the WAV header can state
 * its length, then fills sample blocks through a callback that reads and decodes the image in
 * order.
 */
#include "core/eprom/image_to_wav.h"

#include <vector>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/io/path_text.h"
#include "core/io/sized_input.h"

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

Status ConvertImageToWav(const std::string& imagePath) {
    // An image named with .wav would get its own name as the output path, so it is refused before
    // anything is opened.
    if (ImageNameEndsInWav(imagePath)) {
        return Failure("The image " + TextForMessage(imagePath) +
                       " ends in .wav: it would be its own output");
    }
    return ConvertImageToWavFile(imagePath, WavPathForImage(imagePath));
}

Status ConvertImageToWavFile(const std::string& imagePath, const std::string& wavPath) {
    FileSource file;
    if (Status opened = file.Open(imagePath); !opened) return opened;
    return ConvertImageToWavFile(file, wavPath);
}

Status ConvertImageToWavFile(ByteSource& source, const std::string& wavPath) {
    // A regular file's length fixes the header at once; a stream is read whole first.
    SizedInput image(source);
    if (Status measured = image.Measure(); !measured) return measured;
    const std::uint64_t imageWords = image.Size() / 2;
    // An input of 22 words or fewer gives an empty WAV; a 27C400 image of 262,144 words gives
    // 262,122 samples.
    const std::uint64_t words = imageWords > kSkippedWords ? imageWords - kSkippedWords : 0;
    if (words * 2 > kMaxWavDataBytes) {
        return Failure(TextForMessage(source.Name()) +
                       " is too large: a WAV file cannot hold that many samples");
    }
    std::vector<std::uint8_t> bytes(2 * kSkippedWords);
    // The 44 skipped bytes are read only when samples follow them; with no samples, nothing is
    // read from the input.
    if (words > 0) {
        if (Status skipped = image.Read(bytes.data(), bytes.size()); !skipped) return skipped;
    }
    return WriteMonoWav(
        wavPath, InputsOf(source), kSlotSampleRate, words, [&](std::span<std::int16_t> block) {
            // The skip buffer is reused and resized to each block, two bytes per sample.
            bytes.resize(2 * block.size());
            Status read = image.Read(bytes.data(), bytes.size());
            // After a failed read, no sample is decoded and the failure goes back to WriteMonoWav.
            for (std::size_t i = 0; read && i < block.size(); ++i) {
                // Low byte first, as in ImageWord.
                auto code = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
                block[i] = DecodeSample(code);
            }
            return read;
        });
}

}  // namespace brevik

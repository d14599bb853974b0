#pragma once

#include <string>

namespace brevik {

// The WAV file written for an image: the image's name with the extension ".wav".
std::string WavPathForImage(const std::string& imagePath);

// True when the image's own name ends in ".wav" (any case): converting it would name the
// image itself as the output.
bool ImageNameEndsInWav(const std::string& imagePath);

// Decodes a 27C400 image into one 31250 Hz mono 16-bit WAV file beside it, one sample per
// word after the first 22, so the 24 sounds play one after another for a level check.
// 0 when the WAV file was written, 1 when the image cannot be read or the WAV file cannot be
// written (an existing WAV file is then untouched; `error` names the file).
int ConvertImageToWav(const std::string& imagePath, std::string* error = nullptr);

// The same conversion to a WAV file of any name.
int ConvertImageToWavFile(const std::string& imagePath, const std::string& wavPath,
                          std::string* error = nullptr);

}  // namespace brevik

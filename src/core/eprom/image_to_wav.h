#pragma once

#include <string>

#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// The WAV file written for an image: the image's name with the extension ".wav".
std::string WavPathForImage(const std::string& imagePath);

// True when the image's own name ends in ".wav" (any case): converting it would name the
// image itself as the output.
bool ImageNameEndsInWav(const std::string& imagePath);

// Decodes a 27C400 image into one 31250 Hz mono 16-bit WAV file beside it, one sample per
// word after the first 22, so the 24 sounds play one after another for a level check.
// Fails when the image cannot be read or the WAV file cannot be written (an existing WAV file
// is then untouched; the error names the file).
Status ConvertImageToWav(const std::string& imagePath);

// The same conversion to a WAV file of any name.
Status ConvertImageToWavFile(const std::string& imagePath, const std::string& wavPath);
// The same for an image from any source.
Status ConvertImageToWavFile(ByteSource& image, const std::string& wavPath);

}  // namespace brevik

#pragma once

#include <string>
#include <vector>

namespace brevik::test {

// Writes test sounds in any format libsndfile writes (format is an SF_FORMAT_* combination),
// from float frames (interleaved, full scale 1.0).
void WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<float>& frames);

// A sine of `hz` at `amplitude` (full scale 1.0), `seconds` long, the same on every channel.
std::vector<float> Sine(double hz, double amplitude, int rate, int channels, double seconds);

}  // namespace brevik::test

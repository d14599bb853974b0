/*
 * Writes test sound files through libsndfile from interleaved float frames, and makes sine frames
 * to fill them.
 */
#include "support/sound_writer.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>

namespace brevik::test {

void WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        throw std::runtime_error("cannot write test sound " + path + ": " + sf_strerror(nullptr));
    // Each frame holds one sample per channel: 1000 floats in stereo are 500 frames.
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    sf_close(f);
}

std::vector<float> Sine(double hz, double amplitude, int rate, int channels, double seconds) {
    // Truncates: 22050 Hz for 0.5 s gives 11025 frames, each value copied to every channel.
    auto n = static_cast<std::size_t>(rate * seconds);
    std::vector<float> frames(n * channels);
    for (std::size_t i = 0; i < n; ++i) {
        auto v =
            static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) frames[i * channels + c] = v;
    }
    return frames;
}

}  // namespace brevik::test

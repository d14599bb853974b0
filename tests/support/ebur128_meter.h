#pragma once

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brevik::test {

// The loudness of a 31250 Hz mono sound as libebur128 itself gives it, called here directly
// rather than through the code under test: padded with 0.4 s of silence at both ends, the
// highest momentary loudness read every 10 ms.
inline double Ebur128MomentaryMax(const std::vector<std::int16_t>& sound) {
    ebur128_state* state = ebur128_init(1, 31250, EBUR128_MODE_M);
    std::vector<std::int16_t> padded(12500, 0);
    padded.insert(padded.end(), sound.begin(), sound.end());
    padded.insert(padded.end(), 12500, 0);
    double highest = -HUGE_VAL;
    for (std::size_t at = 0; at < padded.size(); at += 312) {
        const std::size_t n = std::min<std::size_t>(312, padded.size() - at);
        ebur128_add_frames_short(state, padded.data() + at, n);
        double lufs = -HUGE_VAL;
        ebur128_loudness_momentary(state, &lufs);
        highest = std::max(highest, lufs);
    }
    ebur128_destroy(&state);
    return highest;
}

}  // namespace brevik::test

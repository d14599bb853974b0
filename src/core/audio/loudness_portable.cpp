#include "core/audio/loudness.h"

// The meter of the builds without libebur128 (the web page, Windows): the same measure,
// computed here.
namespace brevik {

Result<double> MomentaryMaxLufs(std::span<const std::int16_t> samples) {
    return MomentaryMaxLufsOwn(samples);
}

}  // namespace brevik

#include <dlfcn.h>
#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/audio/loudness.h"
#include "core/audio/wav_header.h"

// The meter of the Linux builds: libebur128, loaded the first time a sound is measured, so
// every other command starts without it.
namespace brevik {

namespace {

struct Ebur128 {
    decltype(&::ebur128_init) init = nullptr;
    decltype(&::ebur128_destroy) destroy = nullptr;
    decltype(&::ebur128_add_frames_short) addFramesShort = nullptr;
    decltype(&::ebur128_loudness_momentary) momentary = nullptr;
    std::string error;
};

template <typename Fn>
bool Resolve(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(library, name));
    return fn != nullptr;
}

Ebur128 Load() {
    Ebur128 lib;
    void* handle = ::dlopen("libebur128.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        lib.error =
            "Measuring loudness needs the library libebur128 (Debian package libebur128-1), "
            "which is not installed";
        return lib;
    }
    if (!Resolve(handle, "ebur128_init", lib.init) ||
        !Resolve(handle, "ebur128_destroy", lib.destroy) ||
        !Resolve(handle, "ebur128_add_frames_short", lib.addFramesShort) ||
        !Resolve(handle, "ebur128_loudness_momentary", lib.momentary)) {
        lib.error = "The installed libebur128 lacks a function Brevik needs";
    }
    return lib;
}

}  // namespace

Result<double> MomentaryMaxLufs(std::span<const std::int16_t> samples) {
    static const Ebur128 lib = Load();
    if (!lib.error.empty()) return Failure(lib.error);
    ebur128_state* state = lib.init(1, kSlotSampleRate, EBUR128_MODE_M);
    if (!state) return Failure("Could not start measuring loudness: out of memory");
    struct Destroyer {
        const Ebur128& lib;
        ebur128_state*& state;
        ~Destroyer() { lib.destroy(&state); }
    } destroyer{lib, state};

    // The padded sound fed step by step, the momentary loudness read after each step.
    // Each step is copied out of the padded sound, which is never made whole: a long sound
    // costs no memory beyond its own.
    const auto pad = static_cast<std::size_t>(kLoudnessPaddingSeconds * kSlotSampleRate);
    const std::size_t total = samples.size() + 2 * pad;
    std::array<std::int16_t, kLoudnessStepSamples> step{};
    double highest = kSilentLufs;
    for (std::size_t at = 0; at < total; at += kLoudnessStepSamples) {
        const std::size_t n = std::min<std::size_t>(kLoudnessStepSamples, total - at);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = at + i;  // in the padded sound
            step[i] = k >= pad && k - pad < samples.size() ? samples[k - pad] : std::int16_t{0};
        }
        if (lib.addFramesShort(state, step.data(), n) != EBUR128_SUCCESS) {
            return Failure("Could not measure loudness: libebur128 refused the samples");
        }
        double lufs = 0;
        if (lib.momentary(state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) {
            highest = std::max(highest, lufs);
        }
    }
    return highest;
}

}  // namespace brevik

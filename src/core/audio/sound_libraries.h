#pragma once

#include <sndfile.h>
#include <soxr.h>

#include <string>

#include "core/status.h"

namespace brevik {

// libsndfile (reading every common sound format) and libsoxr (resampling), loaded the first
// time a sound is prepared. Only preparing needs them, so a build or a conversion never pays
// for loading them (brevik-cli starts as fast as cat).
struct SoundLibraries {
    decltype(&::sf_open) sfOpen = nullptr;
    decltype(&::sf_close) sfClose = nullptr;
    decltype(&::sf_readf_float) sfReadfFloat = nullptr;
    decltype(&::sf_strerror) sfStrerror = nullptr;
    decltype(&::sf_error) sfError = nullptr;
    decltype(&::sf_command) sfCommand = nullptr;
    decltype(&::soxr_create) soxrCreate = nullptr;
    decltype(&::soxr_process) soxrProcess = nullptr;
    decltype(&::soxr_delete) soxrDelete = nullptr;
    decltype(&::soxr_io_spec) soxrIoSpec = nullptr;
    decltype(&::soxr_quality_spec) soxrQualitySpec = nullptr;
};

// The loaded libraries, or a failure saying what is missing.
Result<const SoundLibraries*> LoadSoundLibraries();

}  // namespace brevik

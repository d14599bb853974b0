/*
 * Loads libsndfile and libsoxr at run time with dlopen and fills SoundLibraries with their
 * function pointers through dlsym. The loading runs once, and its outcome, the libraries or an
 * error text, is kept for every later call of LoadSoundLibraries.
 */
#include "core/audio/sound_libraries.h"

#include <dlfcn.h>

namespace brevik {

namespace {

template <typename Fn>
bool Resolve(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(library, name));
    return fn != nullptr;
}

struct Loaded {
    SoundLibraries libs;
    std::string error;
};

Loaded Load() {
    Loaded l;
    void* sndfile = ::dlopen("libsndfile.so.1", RTLD_LAZY | RTLD_LOCAL);
    void* soxr = ::dlopen("libsoxr.so.0", RTLD_LAZY | RTLD_LOCAL);
    // When either library fails to open, no name is resolved at all, and the one message covers
    // both.
    if (!sndfile || !soxr) {
        l.error =
            "Preparing sounds needs the libraries libsndfile and libsoxr "
            "(Debian packages libsndfile1 and libsoxr0), which are not installed";
        return l;
    }
    SoundLibraries& s = l.libs;
    // The && chain stops at the first name not found, so later pointers stay null; the error text
    // does not say which name was missing.
    bool ok =
        Resolve(sndfile, "sf_open", s.sfOpen) && Resolve(sndfile, "sf_close", s.sfClose) &&
        Resolve(sndfile, "sf_readf_float", s.sfReadfFloat) &&
        Resolve(sndfile, "sf_strerror", s.sfStrerror) && Resolve(sndfile, "sf_error", s.sfError) &&
        Resolve(sndfile, "sf_command", s.sfCommand) && Resolve(soxr, "soxr_create", s.soxrCreate) &&
        Resolve(soxr, "soxr_process", s.soxrProcess) &&
        Resolve(soxr, "soxr_delete", s.soxrDelete) && Resolve(soxr, "soxr_io_spec", s.soxrIoSpec) &&
        Resolve(soxr, "soxr_quality_spec", s.soxrQualitySpec);
    if (!ok) l.error = "The installed libsndfile or libsoxr lacks a function Brevik needs";
    return l;
}

}  // namespace

Result<const SoundLibraries*> LoadSoundLibraries() {
    // A function-local static is set up once, even when first calls race, so a failed load is
    // never retried in the same process.
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) return Failure(loaded.error);
    return &loaded.libs;
}

}  // namespace brevik

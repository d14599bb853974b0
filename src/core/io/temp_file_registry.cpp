#include "core/io/temp_file_registry.h"

#include <csignal>
#include <cstring>

#ifdef _WIN32
#include "core/io/windows_api.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace brevik {

namespace {

// Fixed storage: a signal handler must not allocate. A command writes at most one file at a
// time; a few places are plenty.
constexpr int kPlaces = 8;
constexpr std::size_t kPathBytes = 4096;
char paths[kPlaces][kPathBytes];
volatile std::sig_atomic_t used[kPlaces];

void Handler(int signal) {
    RemoveTempFilesNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void RegisterTempFile(const std::string& path) {
    if (path.size() >= kPathBytes) return;
    for (int i = 0; i < kPlaces; ++i) {
        if (!used[i]) {
            std::memcpy(paths[i], path.c_str(), path.size() + 1);
            used[i] = 1;
            return;
        }
    }
}

void UnregisterTempFile(const std::string& path) {
    for (int i = 0; i < kPlaces; ++i) {
        if (used[i] && path == paths[i]) used[i] = 0;
    }
}

void RemoveTempFilesNow() {
    for (int i = 0; i < kPlaces; ++i) {
        if (!used[i]) continue;
#ifdef _WIN32
        // UTF-8 to UTF-16 for the wide API, in fixed storage like the paths themselves.
        static wchar_t wide[kPathBytes];
        if (::MultiByteToWideChar(CP_UTF8, 0, paths[i], -1, wide, static_cast<int>(kPathBytes)) >
            0) {
            ::DeleteFileW(wide);
        }
#else
        ::unlink(paths[i]);
#endif
        used[i] = 0;
    }
}

void RemoveTempFilesOnSignals() {
#ifdef _WIN32
    for (int signal : {SIGINT, SIGTERM}) {
        if (std::signal(signal, Handler) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
#else
    // A signal that was ignored at start stays ignored: nohup and shells that start jobs in
    // the background ignore SIGHUP or SIGINT on purpose, so the run goes on without them.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = Handler;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
#endif
}

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    // Past the file-size limit (ulimit -f) a write would end the process at once, leaving a
    // temporary file and no word of what happened. Ignored, the write fails with EFBIG instead,
    // which the writer reports naming the file, and the temporary file is removed.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace brevik

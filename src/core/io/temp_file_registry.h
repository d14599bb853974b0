#pragma once

#include <string>

// The temporary files being written right now, so that a command-line run stopped with
// Ctrl+C or a termination signal leaves none behind. (A killed process cannot clean up; its
// temporary file stays beside the target, which itself is never touched.)
namespace brevik {

void RegisterTempFile(const std::string& path);
void UnregisterTempFile(const std::string& path);

// Removes every registered temporary file. Async-signal-safe: only unlink is called.
void RemoveTempFilesNow();

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the temporary files and then
// end the process the way the signal would have. A signal ignored at start stays ignored.
void RemoveTempFilesOnSignals();

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, reported like any other
// write error, instead of ending the process with SIGXFSZ. Every program that writes files
// calls it once at start.
void IgnoreFileSizeSignal();

}  // namespace brevik

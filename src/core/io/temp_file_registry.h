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
// end the process the way the signal would have.
void RemoveTempFilesOnSignals();

}  // namespace brevik

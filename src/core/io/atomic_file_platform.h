#pragma once

// The platform's part of AtomicFile: how the target is looked at, how a temporary file is made
// beside it, put on disk, kept and moved into place. The one flow that uses these steps is in
// atomic_file.cpp; atomic_file_posix.cpp and atomic_file_windows.cpp each supply them. A step
// that can fail returns why as text, empty when it did not.

#include <cstdio>
#include <optional>
#include <string>

#include "core/io/file_system.h"
#include "core/io/temp_entries.h"

namespace brevik::atomic_platform {

// The reason a name cannot be a file at all (Windows takes aux.wav for a device), or empty.
std::string WhyNoFileName(const std::string& target);

// A stream of its own on a copy of standard output, as binary; null with the reason when
// standard output cannot be written.
std::FILE* DuplicateStandardOutput(std::string& reason);

struct TargetEntry {
    std::string finalPath;              // the entry the new file replaces or writes in place
    FileKind kind = FileKind::Missing;  // what stands there
    unsigned mode = 0;                  // a regular file's permission bits (POSIX)
};

// What stands at the target, asked through the name as given (a link in /proc such as
// /dev/stdout has no path to follow by hand); then, unless the entry itself is replaced or a
// device is written in place, what the links lead to.
TargetEntry Examine(const std::string& target, bool entryItself);

// Why this user may not replace the regular file at `path`, or empty. Moving a file over it
// would succeed where writing it would not, so the check is made before.
std::string WhyNotReplaceable(const std::string& path);

// Opens a device or a pipe to write in place.
std::FILE* OpenInPlace(const std::string& path, std::string& reason);

// Creates an empty file under a fresh name in the folder of `finalPath`, exclusively, and
// registers it for removal at a stop, in one step. It stays private when it is to take a
// replaced file's permission bits later. Null with the reason (naming the folder where it is
// the folder's fault); `tempPath` is then empty and nothing is left behind.
std::FILE* CreateTempBeside(const std::string& finalPath, bool privateUntilFinished,
                            std::string& tempPath, EntryHold& hold, std::string& reason);

// Flushes, gives the file `mode` when there is one, syncs and closes `stream`, in every case.
// For a temporary file the identity of the finished file is kept, to know it again in Undo.
std::string PutOnDisk(std::FILE* stream, bool isTemp, std::optional<unsigned> mode,
                      std::optional<FileIdentity>& identity);

// A second name for the entry at `path` (a link as a link) in its folder, registered for
// removal; empty when nothing stands there or the file system cannot link.
std::string KeepEntry(const std::string& path);

// Moves the temporary file into the target's place in one step. With noReplace it fails when
// anything stands there, and says so through `inTheWay`.
std::string MoveOver(const std::string& tempPath, const std::string& finalPath, bool noReplace,
                     bool& inTheWay);

// Makes the moved name survive a power cut: syncs the folder on Linux (Windows moved with
// write-through). The reason the folder could not be synced, or empty.
std::string MakeMoveDurable(const std::string& finalPath);

void RemoveEntry(const std::string& path);

}  // namespace brevik::atomic_platform

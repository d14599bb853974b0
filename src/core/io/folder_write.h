#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/status.h"

namespace brevik {

// One file of a set that is written together.
struct FolderFile {
    std::string path;   // the root folder, or a folder just below it, and a name
    std::string bytes;  // the whole content
};

struct FolderWriteOptions {
    // Files already at the paths are replaced (a link as a link, never followed); otherwise
    // anything standing at a path is in the way and nothing is written.
    bool replace = false;
    // The files the set is made from: none of them is ever written over, whatever the names.
    InputPaths inputs;
};

// Writes a set of files into a folder that a command owns for the run, as one step:
// - everything that can be checked is checked before anything is written: names too long,
//   a file of the set standing where a folder should be, a folder the user may not write
//   into, an input at one of the paths, and (without `replace`) an entry at one of them;
// - the root folder and its missing parents are created, as `mkdir -p` does, and the
//   folders just below it that the files need;
// - nothing outside the root is written: a folder below it that is a link is in the way;
// - a file that appears at a path while the set is written is in the way, never replaced;
// - any failure takes back what this run did: new files and folders go, replaced entries
//   come back. A failure names the file or folder and the reason.
Status WriteFilesIntoFolder(const std::string& root, const std::vector<FolderFile>& files,
                            const FolderWriteOptions& options);

// Where a folder write stands, for tests that stop or fail it at a chosen point: Written after
// each file is on disk under a temporary name (with the count so far), Committed before the
// first part of the set takes its place and after each one (with the count in place).
enum class FolderWriteStep { Written, Committed };
// Returning a failure fails the write at that point, as a late write failure would.
using FolderWriteProbe = std::function<Status(FolderWriteStep step, std::size_t count)>;
// For tests only: every folder write of the process calls the probe; none by default.
void SetFolderWriteProbe(FolderWriteProbe probe);

// The message for an entry in the way of a file of the set (without `replace`).
std::string InTheWayText(const std::string& path);

}  // namespace brevik

#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/io/file_system.h"
#include "core/io/temp_entries.h"
#include "core/status.h"

namespace brevik {

// The files a writer reads to make its output. The output may never be one of them.
using InputPaths = std::vector<std::string>;

// How the finished file takes the target's place.
struct Placement {
    // Replace the entry that stands at the target, whatever it is (a link as a link, a pipe or
    // a device as a file), instead of following links and writing devices in place: for a
    // folder a command owns, where nothing outside it may ever be written.
    bool entryItself = false;
    // Fail when anything stands at the target by the time the file takes its place: a file that
    // appeared while the command ran is in the way, never replaced.
    bool noReplace = false;
    // Keep the entry that is replaced under a temporary name until DropReplaced or Undo, so a
    // set of files can be taken back as a whole.
    bool keepReplaced = false;
};

// Writes a file so that the old one survives every failure: the bytes go to a temporary
// file beside the target, which replaces the target only once every byte is on disk.
// A target that exists but is not a regular file (a device such as /dev/null or NUL, a FIFO) is
// written directly and never replaced: a tool run as root must not swap out a device node.
// A symbolic link is followed, so the file it points to is replaced and the link stays.
//
// The target "-" is the program's standard output, as GNU tools take it: written directly, as
// binary, never replaced, and called "standard output" in messages. On Windows a target whose
// name Windows takes for a device (aux.wav, COM1, CON) is refused: the bytes would go to the
// device and no file would be made. NUL alone, the null device, is written like /dev/null.
//
// Every writer names the files it reads. A target that is one of them, by identity (the same
// file after links are followed, whatever the names), is refused before anything is created:
// replacing it would destroy the input while the output is still being made from it.
class AtomicFile {
  public:
    AtomicFile(std::string target, InputPaths inputs, Placement placement = {});
    ~AtomicFile();  // discards the temporary file unless it was published
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (or opens the device). Fails with a message naming the
    // target when it cannot, and when the target is one of the inputs; nothing is then created.
    Status Open();
    // The buffered stream to write to; valid between a successful Open and Finish.
    std::FILE* Stream() const { return stream_; }
    // Finish, then Publish.
    Status Commit();
    // Flushes, syncs and closes. Fails with a message when any write, the sync or the close
    // failed; the target is then as it was. A device written in place is done here.
    Status Finish();
    // Puts the finished file in the target's place and syncs its folder. Fails with a message
    // when it could not; the target is then as it was, unless only the folder sync failed.
    Status Publish();
    // Takes a published file back while it is still the file this writer put there: the entry
    // it replaced returns (kept with keepReplaced), or the new file is removed when nothing
    // stood there. A file another writer has put at the name since stays.
    void Undo();
    // Forgets the replaced entry kept with keepReplaced.
    void DropReplaced();
    // Drops what was written so far; the target stays as it was.
    void Abort();

  private:
    Status OpenTemp();  // looks at the target and makes the temporary file beside it
    Status OpenStandardOutput();
    void ForgetTemp();

    std::string target_;  // as the caller named it; used in messages
    InputPaths inputs_;
    Placement placement_;
    std::string finalPath_;  // the file that is replaced (the target, links followed)
    std::string tempPath_;   // empty when writing a device directly
    std::string keptPath_;   // the replaced entry, kept for Undo
    std::FILE* stream_ = nullptr;
    bool finished_ = false;   // closed and on disk, waiting for Publish
    bool published_ = false;  // in the target's place
    bool keepMode_ = false;   // the target existed: the new file gets its permission bits
    unsigned mode_ = 0;       // those bits
    std::optional<FileIdentity> identity_;  // of the finished file, to know it again in Undo
    FolderInUse folderUse_;                 // while a temporary entry of ours is in the folder
    EntryHold tempHold_;
    EntryHold keptHold_;
};

// The target that stands for standard output.
inline constexpr char kStandardOutput[] = "-";

// A target as messages name it: the path (escaped and cut as every quoted path is), or
// "standard output".
std::string TargetText(const std::string& target);

// How every message about a file standing in a writer's way ends, so a program can tell
// these failures apart and say how to replace the file.
inline constexpr char kInTheWay[] = "it is in the way";

// The check Open makes: fails with a message naming both files when `target` is the same file
// as one of `inputs`.
Status TargetIsNoInput(const std::string& target, const InputPaths& inputs);

// Writes `data` atomically, never over one of `inputs`. Fails with a message naming the file.
Status WriteFileAtomically(const std::string& path, const std::string& data,
                           const InputPaths& inputs);
// The same for a file that has no inputs: one that is updated on purpose (a project saved over
// itself, the settings file).
Status WriteFileAtomically(const std::string& path, const std::string& data);

}  // namespace brevik

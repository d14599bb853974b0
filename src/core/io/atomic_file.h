#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace brevik {

// The files a writer reads to make its output. The output may never be one of them.
using InputPaths = std::vector<std::string>;

// Writes a file so that the old one survives every failure: the bytes go to a temporary
// file beside the target, which replaces the target only once every byte is on disk.
// A target that exists but is not a regular file (a device such as /dev/null or NUL, a FIFO) is
// written directly and never replaced: a tool run as root must not swap out a device node.
// A symbolic link is followed, so the file it points to is replaced and the link stays.
//
// Every writer names the files it reads. A target that is one of them, by identity (the same
// file after links are followed, whatever the names), is refused before anything is created:
// replacing it would destroy the input while the output is still being made from it.
class AtomicFile {
public:
  AtomicFile(std::string target, InputPaths inputs);
  ~AtomicFile();  // discards the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file (or opens the device). False with a message naming the
  // target on failure, and when the target is one of the inputs; nothing is then created.
  bool Open(std::string* error);
  // The buffered stream to write to; valid between a successful Open and Commit.
  std::FILE* Stream() const { return stream_; }
  // Flushes, syncs and closes, then renames over the target and syncs its folder. False with
  // a message when any write, the close or the rename failed; the target is then as it was.
  bool Commit(std::string* error);
  // Drops what was written so far; the target stays as it was.
  void Abort();

private:
  bool OpenTemp(std::string* error);  // the platform's part of Open
  void ForgetTemp();

  std::string target_;  // as the caller named it; used in messages
  InputPaths inputs_;
  std::string finalPath_;  // the file that is replaced (the target, links followed)
  std::string tempPath_;   // empty when writing a device directly
  std::FILE* stream_ = nullptr;
  bool keepMode_ = false;  // the target existed: the new file gets its permission bits
  unsigned mode_ = 0;      // those bits
};

// The check Open makes: false with a message naming both files when `target` is the same
// file as one of `inputs`.
bool TargetIsNoInput(const std::string& target, const InputPaths& inputs, std::string* error);

// Writes `data` atomically, never over one of `inputs`. False with a message on failure.
bool WriteFileAtomically(const std::string& path, const std::string& data, const InputPaths& inputs,
                         std::string* error);
// The same for a file that has no inputs: one that is updated on purpose (a project saved over
// itself, the settings file).
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error);

}  // namespace brevik

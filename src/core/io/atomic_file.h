#pragma once

#include <cstdio>
#include <string>

namespace brevik {

// Writes a file so that the old one survives every failure: the bytes go to a temporary
// file beside the target, which replaces the target only once every byte is on disk.
// A target that exists but is not a regular file (a device such as /dev/null or NUL, a FIFO) is
// written directly and never replaced: a tool run as root must not swap out a device node.
// A symbolic link is followed, so the file it points to is replaced and the link stays.
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();  // discards the temporary file unless Commit succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (or opens the device). False with a message on failure.
    bool Open(std::string* error);
    // The buffered stream to write to; valid between a successful Open and Commit.
    std::FILE* Stream() const { return stream_; }
    // Flushes, syncs and closes, then renames over the target. False with a message when any
    // write, the close or the rename failed; the target is then as it was before.
    bool Commit(std::string* error);
    // Drops what was written so far; the target stays as it was.
    void Abort();

private:
    void ForgetTemp();

    std::string target_;     // as the caller named it; used in messages
    std::string finalPath_;  // the file that is replaced (the target, links followed)
    std::string tempPath_;   // empty when writing a device directly
    std::FILE* stream_ = nullptr;
    unsigned mode_ = 0;      // permission bits the finished file gets
};

// Convenience for small files: writes `data` atomically. False with a message on failure.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error);

}  // namespace brevik

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace brevik {

// A pipe or device has no length to check before reading, and may never end (/dev/zero):
// a converter reads at most this much of one before it gives up.
inline constexpr std::uint64_t kMaxStreamedBytes = 64ull << 20;

// A file opened for buffered binary reading, closed on destruction. Sizes are 64-bit.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with a message naming the file when it cannot be opened for reading (missing,
    // a folder, no permission).
    bool Open(const std::string& path, std::string* error);
    // The stream to read from. A read that comes up short is the end of the file only when
    // ReadFailed() says no: a disk error looks the same to fread.
    std::FILE* Stream() const { return stream_; }
    // True for a regular file, whose size is known before reading; false for a pipe or device.
    bool IsRegular() const { return regular_; }
    std::uint64_t Size() const { return size_; }
    void Close();
    // Reads what is left into bytes; false with a message naming the file when more than
    // kMaxStreamedBytes would come or a read failed.
    bool ReadRest(std::vector<std::uint8_t>& bytes, std::string* error);
    // Reads what is left, up to `limit` bytes, into bytes. A character device gives only what
    // it has now: a log device such as /dev/kmsg would otherwise wait for its next message for
    // ever. False with a message naming the file when a read failed.
    bool ReadUpTo(std::vector<std::uint8_t>& bytes, std::uint64_t limit, std::string* error);
    // True once a read from the stream failed (an I/O error, not the end of the file).
    bool ReadFailed() const;
    // "Could not read PATH: " and the reason, for a read that failed.
    std::string ReadErrorText() const;

  private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    mutable int readErrno_ = 0;  // the reason of the first failed read, once seen
    bool regular_ = false;
    bool characterDevice_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace brevik

#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/status.h"

namespace brevik {

// A pipe or device has no length to check before reading, and may never end (/dev/zero):
// a converter reads at most this much of one before it gives up.
inline constexpr std::uint64_t kMaxStreamedBytes = 64ull << 20;

// Where a reader's bytes come from: a file the user named, or bytes already in memory (a
// file the browser handed the page, a fuzzer's input). Every reader of outside input takes
// one, so the same code reads both.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // What messages call the source: a file's path as it was given, or the name the bytes
    // came under.
    virtual const std::string& Name() const = 0;
    // The file's path, for a writer's check that its output never replaces one of its
    // inputs; empty for bytes in memory.
    virtual const std::string& Path() const = 0;
    // True when Size() is known before reading: a regular file, or bytes in memory. A pipe or
    // device is only known by reading it.
    virtual bool SizeKnown() const = 0;
    virtual std::uint64_t Size() const = 0;
    // Reads up to n bytes into `to` and says how many came: fewer only at the end (for a
    // character device, the end of what it has now). Fails naming the source when a read
    // failed.
    virtual Result<std::size_t> Read(std::uint8_t* to, std::size_t n) = 0;
};

// The files a writer reads from source: its path, or none for bytes in memory.
std::vector<std::string> InputsOf(const ByteSource& source);

// Appends what is left of source, up to `limit` bytes, to bytes.
Status ReadUpTo(ByteSource& source, std::vector<std::uint8_t>& bytes, std::uint64_t limit);

// Appends what is left of source to bytes; fails naming the source when more than
// kMaxStreamedBytes would come.
Status ReadRest(ByteSource& source, std::vector<std::uint8_t>& bytes);

// Reads exactly n bytes; fails naming the source when it ends first (a file that shrank while
// it was read) or a read failed.
Status ReadExactly(ByteSource& source, std::uint8_t* to, std::size_t n);

// Bytes in memory, read without copying; they must outlive the source.
class MemorySource final : public ByteSource {
  public:
    MemorySource(std::span<const std::uint8_t> bytes, std::string name)
        : bytes_(bytes), name_(std::move(name)) {}
    const std::string& Name() const override { return name_; }
    const std::string& Path() const override { return noPath_; }
    bool SizeKnown() const override { return true; }
    std::uint64_t Size() const override { return bytes_.size(); }
    Result<std::size_t> Read(std::uint8_t* to, std::size_t n) override;

  private:
    std::span<const std::uint8_t> bytes_;
    std::string name_;
    std::string noPath_;
    std::size_t at_ = 0;
};

// A file opened for buffered binary reading, closed on destruction. Sizes are 64-bit. A
// character device is read without waiting: a log device such as /dev/kmsg would otherwise
// hold a reader until its next message, for ever.
class FileSource final : public ByteSource {
  public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Fails with a message naming the file when it cannot be opened for reading (missing,
    // a folder, no permission).
    Status Open(const std::string& path);
    // Reads past the stream's buffer: for a reader that takes few, large blocks, which a
    // buffer would only copy once more on their way.
    void Unbuffered();
    void Close();

    const std::string& Name() const override { return path_; }
    const std::string& Path() const override { return path_; }
    bool SizeKnown() const override { return regular_; }
    std::uint64_t Size() const override { return size_; }
    Result<std::size_t> Read(std::uint8_t* to, std::size_t n) override;

  private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    bool regular_ = false;
    bool characterDevice_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace brevik

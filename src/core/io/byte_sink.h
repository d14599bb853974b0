#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/io/atomic_file.h"
#include "core/status.h"

namespace brevik {

// Where a writer's bytes go: a file the user named, or memory (the page's byte buffer, a file
// of a set written together, a comparison in a test). Every writer of an output takes one, so
// the same code makes the file and the bytes.
//
// A writer calls Open once its own checks have passed and before it reads its inputs, then
// Write as often as it likes, and Commit once every byte is there. A sink that is never
// committed leaves nothing behind.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // What messages call the output, as TargetText takes it: a file's path as it was given
    // ("-" for standard output), or the name the bytes are made under.
    virtual const std::string& Name() const = 0;
    // Fails naming the output when it cannot be written, or would replace one of the inputs.
    virtual Status Open() = 0;
    // Fails naming the output when a write failed.
    virtual Status Write(std::span<const std::uint8_t> bytes) = 0;
    // Fails naming the output when the bytes could not be put in its place.
    virtual Status Commit() = 0;
};

// Bytes collected in memory; nothing here can fail.
class MemorySink final : public ByteSink {
  public:
    explicit MemorySink(std::string name = "") : name_(std::move(name)) {}
    const std::string& Name() const override { return name_; }
    Status Open() override { return {}; }
    Status Write(std::span<const std::uint8_t> bytes) override;
    Status Commit() override { return {}; }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The bytes written so far, moved out; the sink is empty after it.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
};

// A file written through AtomicFile: the old file survives every failure, and the output
// never replaces one of the inputs (see AtomicFile for standard output, devices and links).
class FileSink final : public ByteSink {
  public:
    FileSink(std::string target, InputPaths inputs, Placement placement = {});
    const std::string& Name() const override { return target_; }
    Status Open() override;
    Status Write(std::span<const std::uint8_t> bytes) override;
    Status Commit() override;

  private:
    std::string target_;
    AtomicFile file_;
};

}  // namespace brevik

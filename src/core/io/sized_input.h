#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// An input whose length is known before its bytes are taken, for the converters that write a
// header's sizes first: a file's or memory's length is its size, a pipe's or device's is found
// by reading it whole (at most kMaxStreamedBytes), and the bytes then come from memory.
class SizedInput {
  public:
    explicit SizedInput(ByteSource& source) : source_(source) {}
    // Finds the length, reading a stream whole; fails saying why when it cannot be read or
    // does not end in time.
    Status Measure();
    std::uint64_t Size() const { return size_; }
    // The next n bytes; fails naming the source when it ends early (it shrank while being
    // read) or cannot be read.
    Status Read(std::uint8_t* to, std::size_t n);

  private:
    ByteSource& source_;
    std::vector<std::uint8_t> streamed_;
    bool streamedWhole_ = false;
    std::size_t at_ = 0;  // in streamed_
    std::uint64_t size_ = 0;
};

}  // namespace brevik

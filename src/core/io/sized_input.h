#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/io/input_file.h"
#include "core/status.h"

namespace brevik {

// An input whose length is known before its bytes are taken, for the converters that write a
// header's sizes first: a regular file's length is its size, a pipe's or device's is found by
// reading it whole (at most kMaxStreamedBytes), and the bytes then come from memory.
class SizedInput {
  public:
    // Fails saying why when the file cannot be opened, or a stream does not end in time.
    Status Open(const std::string& path);
    std::uint64_t Size() const { return size_; }
    // The next n bytes; fails naming the file when it ends early (it shrank while being
    // read) or cannot be read.
    Status Read(std::uint8_t* to, std::size_t n);

  private:
    InputFile file_;
    std::string path_;
    std::vector<std::uint8_t> streamed_;
    std::size_t at_ = 0;  // in streamed_
    std::uint64_t size_ = 0;
};

}  // namespace brevik

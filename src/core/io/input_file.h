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
    std::FILE* Stream() const { return stream_; }
    // True for a regular file, whose size is known before reading; false for a pipe or device.
    bool IsRegular() const { return regular_; }
    std::uint64_t Size() const { return size_; }
    void Close();
    // Reads what is left into bytes; false when more than kMaxStreamedBytes would come.
    bool ReadRest(std::vector<std::uint8_t>& bytes);

private:
    std::FILE* stream_ = nullptr;
    bool regular_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace brevik

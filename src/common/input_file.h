#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace brevik {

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

private:
    std::FILE* stream_ = nullptr;
    bool regular_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace brevik

#pragma once

// Fuzz harnesses hand their bytes to the readers as bytes in memory; what a converter writes,
// and the files of the readers that only read files, live in a private folder under /dev/shm
// (memory, so fsync costs nothing) for the process's life.

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace brevik::fuzz {

inline const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = "/dev/shm/brevik-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            pattern = "/tmp/brevik-fuzz-XXXXXX";
            if (!::mkdtemp(pattern.data())) std::abort();
        }
        return pattern;
    }();
    return folder;
}

inline std::string PathOf(const std::string& name) {
    return Folder() + "/" + name;
}

inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string path = PathOf(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

inline std::uint64_t SizeOf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fclose(f);
    return static_cast<std::uint64_t>(n);
}

}  // namespace brevik::fuzz

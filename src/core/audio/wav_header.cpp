#include "core/audio/wav_header.h"

#include <cstring>

#include "core/audio/word_io.h"

namespace brevik {

namespace {

void PutTag(std::uint8_t* at, const char (&tag)[5]) { std::memcpy(at, tag, 4); }

void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v & 0xFF);
    at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> WavHeader44(std::uint32_t sampleRate,
                                                      std::uint32_t dataBytes) {
    std::array<std::uint8_t, kWavHeaderBytes> h{};
    PutTag(&h[0], "RIFF");
    Put32(&h[4], dataBytes + 36);
    PutTag(&h[8], "WAVE");
    PutTag(&h[12], "fmt ");
    Put32(&h[16], 16);          // format chunk size
    Put16(&h[20], 1);           // PCM
    Put16(&h[22], 1);           // mono
    Put32(&h[24], sampleRate);
    Put32(&h[28], sampleRate * 2);  // bytes per second
    Put16(&h[32], 2);           // block align
    Put16(&h[34], 16);          // bits per sample
    PutTag(&h[36], "data");
    Put32(&h[40], dataBytes);
    return h;
}

int WriteWavHeader44(std::FILE* stream, std::uint32_t sampleRate, std::uint32_t dataBytes) {
    for (std::uint8_t byte : WavHeader44(sampleRate, dataBytes)) {
        if (WriteByte(stream, byte) != 0) return -1;
    }
    return 0;
}

}  // namespace brevik

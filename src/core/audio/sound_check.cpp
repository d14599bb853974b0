#include "core/audio/sound_check.h"

#include "core/audio/word_io.h"
#include "core/io/file_system.h"
#include "core/io/input_file.h"

namespace brevik {

std::uint64_t FileSizeOf(const std::string& path) {
    return SizeOfFile(path);
}

int GaugePercent(std::uint64_t fileSize, std::uint32_t capacityBytes) {
    if (capacityBytes == 0) return 0;
    // Compare first so size * 100 cannot overflow for huge files.
    if (fileSize >= capacityBytes) return 100;
    return static_cast<int>(fileSize * 100 / capacityBytes);
}

const char* SoundNoteText(SoundNote note) {
    switch (note) {
        case SoundNote::NotMonoPcm: return "File does not report MONO or PCM. Continue anyway?";
        case SoundNote::RateNot31250:
            return "Sample rate should ideally be 31250Hz. Recommend Resampling.";
        case SoundNote::TooLong: return "File is too long and will be truncated. OK?";
        case SoundNote::Metadata:
            return "WAV file may contain Metadata. If you hear glitches remove the Metadata.";
    }
    return "";
}

namespace {

std::uint32_t Le16(const std::array<std::uint8_t, 44>& h, int at) {
    return static_cast<std::uint32_t>(h[at] | (h[at + 1] << 8));
}

std::uint32_t Le32(const std::array<std::uint8_t, 44>& h, int at) {
    return Le16(h, at) | (Le16(h, at + 2) << 16);
}

}  // namespace

SoundHeaderCheck CheckSoundHeader(const std::string& path, std::uint32_t capacityBytes) {
    SoundHeaderCheck check;
    InputFile file;
    if (!file.Open(path, nullptr)) return check;
    check.opened = true;
    check.header.fill(0xFF);
    for (auto& byte : check.header) {
        if (ReadByte(file.Stream(), byte) != 0) break;
    }
    file.Close();

    const auto& h = check.header;
    std::uint32_t riffSize = Le32(h, 4);
    std::uint32_t formatTag = Le16(h, 20);
    std::uint32_t channels = Le16(h, 22);
    std::uint32_t rate = Le32(h, 24);
    std::uint32_t dataSize = Le32(h, 40);
    if (formatTag != 1 || channels != 1) check.notes.push_back(SoundNote::NotMonoPcm);
    if (rate != 31250) check.notes.push_back(SoundNote::RateNot31250);
    if (dataSize > capacityBytes) check.notes.push_back(SoundNote::TooLong);
    // Unsigned 32-bit: a RIFF size below the data size wraps and warns too.
    if (static_cast<std::uint32_t>(riffSize - dataSize) > 36) {
        check.notes.push_back(SoundNote::Metadata);
    }
    return check;
}

}  // namespace brevik

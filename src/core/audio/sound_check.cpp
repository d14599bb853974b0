/*
 * Reads the first 44 bytes of a WAV file as a fixed-offset header, works out what the user must be
 * told about it for a slot, and grades whether the sound can go into a slot as it is.
 * CheckSoundHeader opens or reads the source, then calls ParseSoundHeader and then SoundNotes, so
 * a check's header and notes always come from the same bytes. IsPlayableAsIs and IsReadySlotSound
 * judge a finished check. PreparedFormSamples runs the same parse and notes on a whole file in
 * memory with no size limit, and returns its samples only when the file is exactly in prepared
 * form.
 */
#include "core/audio/sound_check.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

std::uint64_t FileSizeOf(const std::string& path) {
    return SizeOfFile(path);
}

int GaugePercent(std::uint64_t fileSize, std::uint32_t capacityBytes) {
    if (capacityBytes == 0) return 0;
    // Compare first so size * 100 cannot overflow for huge files.
    if (fileSize >= capacityBytes) return 100;
    // Here fileSize < capacityBytes, so fileSize * 100 fits in 64 bits. For example, 512 bytes in
    // a 2048-byte slot gives 51200 / 2048 = 25.
    return static_cast<int>(fileSize * 100 / capacityBytes);
}

const char* SoundNoteText(SoundNote note) {
    switch (note) {
        case SoundNote::NotMonoPcm:
            return "File does not report MONO or PCM. Continue anyway?";
        case SoundNote::RateNot31250:
            return "Sample rate should ideally be 31250Hz. Recommend Resampling.";
        case SoundNote::TooLong:
            return "File is too long and will be truncated. OK?";
        case SoundNote::Metadata:
            return "WAV file may contain Metadata. If you hear glitches remove the Metadata.";
    }
    // Reached only for a value outside the four named notes.
    return "";
}

namespace {

std::uint32_t Le16(const std::array<std::uint8_t, 44>& h, std::size_t at) {
    // Little-endian: the byte at `at` is low and the next one is high. Le32 joins two of these the
    // same way.
    return static_cast<std::uint32_t>(h[at] | (h[at + 1] << 8));
}

std::uint32_t Le32(const std::array<std::uint8_t, 44>& h, std::size_t at) {
    return Le16(h, at) | (Le16(h, at + 2) << 16);
}

}  // namespace

SoundHeader ParseSoundHeader(const std::array<std::uint8_t, 44>& h) {
    SoundHeader header;
    header.riffSize = Le32(h, 4);
    header.formatChunkSize = Le32(h, 16);
    header.formatTag = Le16(h, 20);
    header.channels = Le16(h, 22);
    header.sampleRate = Le32(h, 24);
    header.bitsPerSample = Le16(h, 34);
    header.dataSize = Le32(h, 40);
    header.plainLayout = std::memcmp(&h[12], "fmt ", 4) == 0 && header.formatChunkSize == 16 &&
                         std::memcmp(&h[36], "data", 4) == 0;
    return header;
}

std::vector<SoundNote> SoundNotes(const SoundHeader& header, std::uint32_t capacityBytes) {
    std::vector<SoundNote> notes;
    if (header.formatTag != 1 || header.channels != 1) notes.push_back(SoundNote::NotMonoPcm);
    if (header.sampleRate != 31250) notes.push_back(SoundNote::RateNot31250);
    if (header.dataSize > capacityBytes) notes.push_back(SoundNote::TooLong);
    // Unsigned 32-bit: a RIFF size below the data size wraps and warns too.
    if (static_cast<std::uint32_t>(header.riffSize - header.dataSize) > 36) {
        // A plain header gives exactly 36, for example riffSize 1036 with dataSize 1000. Any extra
        // chunk raises the difference above 36.
        notes.push_back(SoundNote::Metadata);
    }
    return notes;
}

SoundHeaderCheck CheckSoundHeader(const std::string& path, std::uint32_t capacityBytes) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) {
        SoundHeaderCheck check;
        check.error = opened.error();
        // The check stays unopened, with the open error and an empty header and notes.
        return check;
    }
    return CheckSoundHeader(file, capacityBytes);
}

SoundHeaderCheck CheckSoundHeader(ByteSource& sound, std::uint32_t capacityBytes) {
    SoundHeaderCheck check;
    std::array<std::uint8_t, 44> bytes;
    bytes.fill(0xFF);
    // A short file reads as filler bytes past its end; a read that failed is no header at all.
    if (Result<std::size_t> read = sound.Read(bytes.data(), bytes.size()); !read) {
        check.error = read.error();
        return check;
    }
    // Any successful read counts as opened, even one shorter than 44 bytes.
    check.opened = true;
    check.header = ParseSoundHeader(bytes);
    check.notes = SoundNotes(check.header, capacityBytes);
    return check;
}

bool IsPlayableAsIs(const SoundHeaderCheck& check) {
    // Sample width is judged only here, because SoundNotes never reports it.
    if (!check.opened || check.header.bitsPerSample != 16) return false;
    for (SoundNote note : check.notes) {
        if (note == SoundNote::NotMonoPcm || note == SoundNote::RateNot31250) return false;
    }
    return true;
}

bool IsReadySlotSound(const std::string& name, const SoundHeaderCheck& check) {
    // Empty notes also rule out TooLong and Metadata, which IsPlayableAsIs lets through.
    return IsPlayableAsIs(check) && check.notes.empty() && check.header.plainLayout &&
           ToLowerAscii(FileNameExtension(name)) == ".wav";
}

std::optional<std::vector<std::int16_t>> PreparedFormSamples(std::span<const std::uint8_t> file) {
    if (file.size() < 44) return std::nullopt;
    std::array<std::uint8_t, 44> head{};
    std::copy_n(file.begin(), 44, head.begin());
    SoundHeaderCheck check;
    check.opened = true;
    check.header = ParseSoundHeader(head);
    // The largest capacity means TooLong is never noted, so only format and rate can reject the
    // file.
    check.notes = SoundNotes(check.header, std::numeric_limits<std::uint32_t>::max());
    // The data size must reach exactly to the end of the file, so a trailing chunk rejects it. An
    // odd size would leave half a 16-bit sample.
    if (!IsPlayableAsIs(check) || !check.header.plainLayout ||
        check.header.dataSize != file.size() - 44 || check.header.dataSize % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::int16_t> samples(check.header.dataSize / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The low byte comes first, and the cast makes the value signed: bytes 0x00 0x80 read as
        // -32768.
        samples[i] = static_cast<std::int16_t>(file[44 + 2 * i] | (file[45 + 2 * i] << 8));
    }
    return samples;
}

}  // namespace brevik

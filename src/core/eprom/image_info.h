#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/audio/sample_encoding.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

inline constexpr std::uint32_t k27C160Bytes = 4 * ImageBytes;  // four banks of a 27C400 each

// What a file is, judged from its size and its first bytes: a RIFF/WAVE file is a WAV file
// whatever its size, so a sound that happens to be 524,288 bytes long is never an image.
enum class ImageFileKind { Image27C400, Image27C160, Wav, Other };

ImageFileKind JudgeImageFile(std::uint64_t size, std::span<const std::uint8_t> firstBytes);
// The same for a file on disk, from its size and its first 12 bytes; Other when it cannot be
// read.
ImageFileKind JudgeImageFileAt(const std::string& path);
// "27C400 image", "27C160 image", "WAV file", "not an EPROM image".
std::string ImageFileKindText(ImageFileKind kind);

// A file as read once: what it is, and its bytes when it may be an image.
struct FileProbe {
    ImageFileKind kind = ImageFileKind::Other;
    bool regular = false;    // a regular file or bytes in memory: its size known before reading
    std::uint64_t size = 0;  // its size, or for a pipe or device the bytes it gave
    std::vector<std::uint8_t> bytes;  // the whole image; for anything else its first bytes
};

// Reads a file once to say what it is: a regular file of an image's size whole, any other
// regular file only its first bytes, a pipe or device at most one byte more than the largest
// image (a device such as /dev/zero never ends, a log device gives only what it has now).
// With wholeImage false, an image-sized regular file is judged from its first bytes too.
// A failure names the file when it cannot be opened or read.
Result<FileProbe> ProbeFile(const std::string& path, bool wholeImage = true);
// The same for any source.
Result<FileProbe> ProbeFile(ByteSource& source, bool wholeImage = true);

// Reads a whole 27C400 or 27C160 image. A failure names the file when it cannot be read, is
// a WAV file, or has any other size.
Result<std::vector<std::uint8_t>> ReadEpromImage(const std::string& path);
// The same for any source.
Result<std::vector<std::uint8_t>> ReadEpromImage(ByteSource& source);

// The checksums EPROM programmers show: CRC-32 (the zip/PNG polynomial) and the 32-bit sum of
// all bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);
// Both as programmer software shows them, eight upper-case hexadecimal digits each:
// "CRC-32 1A2B3C4D  byte sum 03FC0000".
std::string ChecksumText(std::span<const std::uint8_t> bytes);

// The 16-bit word at `index` of an image, low byte first.
inline std::uint16_t ImageWord(std::span<const std::uint8_t> image, std::size_t index) {
    return static_cast<std::uint16_t>(image[2 * index] | image[2 * index + 1] << 8);
}

// How a slot of an image is used.
struct SlotUse {
    std::uint32_t usedSamples = 0;   // up to the last word that is not silence
    int peak = 0;                    // largest magnitude of the PCM the machine plays, 0..32767
    std::uint32_t approximated = 0;  // words the image's encoder never writes
};

// The encoder that wrote a 524,288-byte image's slots: the original when it can write every
// word they hold, else the nearest-level encoder when it can, else (words of other tools) the
// original, whose nearest words stand in for the others.
SampleEncoding EncodingOfImage(std::span<const std::uint8_t> image);

// Per slot in screen order, for one 524,288-byte image; words approximated as the image's
// encoder (EncodingOfImage) would take them.
std::array<SlotUse, SlotCount> SlotUses(std::span<const std::uint8_t> image);

// Header words (the range before the first slot) that differ from the silence Brevik writes.
std::uint32_t ForeignHeaderWords(std::span<const std::uint8_t> image);

// What an image holds that an image built again from its sounds will not: words in a slot that
// the encoder never writes (each plays as the nearest word it does), and header words that are
// not the silence Brevik writes there.
enum class ImageNoteCode { ApproximatedWords, ForeignHeader };

struct ImageNote {
    ImageNoteCode code = ImageNoteCode::ApproximatedWords;
    int slot = -1;  // screen order; -1 for the header
    std::uint32_t words = 0;
};

// The notes of one image, the slots' in screen order and the header's last; none when the
// image comes back as it is.
std::vector<ImageNote> ImageNotes(const std::array<std::uint32_t, SlotCount>& approximated,
                                  std::uint32_t foreignHeaderWords);

// Where a note stands, which decides its wording.
enum class ImageNoteForm {
    // On its own line after the slot's name: "12 samples approximated (words Brevik's encoder
    // never writes)", "the header differs from Brevik's in 4 words; a rebuilt image has
    // Brevik's silent header".
    Line,
    // In a list under a message that already says why: "12 samples", "header: 4 words differ
    // from Brevik's silent header, which a new build writes".
    ListItem,
    // Under a table of the slots whose column already counts the samples: the header's only,
    // "header: 4 words differ from the silence Brevik writes".
    BelowTable,
};

std::string ImageNoteText(const ImageNote& note, ImageNoteForm form);
// The code as a name for data another program reads: "approximated", "foreign-header".
std::string ImageNoteCodeName(ImageNoteCode code);

// One image as data, for each face to lay out: how it is encoded, its slots, and its notes.
struct ImageReport {
    SampleEncoding encoding = kDefaultEncoding;  // as EncodingOfImage
    std::array<SlotUse, SlotCount> slots{};      // as SlotUses
    std::vector<ImageNote> notes;
};

// The report of one 524,288-byte image.
ImageReport ReportImage(std::span<const std::uint8_t> image);

// "encoding: nearest (every word is one the nearest-level encoder writes)" for an image the
// nearest-level encoder wrote; empty for the original encoder, which needs no word.
std::string ImageEncodingLine(SampleEncoding encoding);

// A peak as dBFS text with one decimal ("-6.0"), or "-inf" for silence.
std::string PeakDbfsText(int peak);

}  // namespace brevik

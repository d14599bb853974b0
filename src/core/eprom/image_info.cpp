/*
 * Identifies and reads EPROM image files, then describes an image: its encoding, how each slot is
 * used, and the notes about what a rebuild would not reproduce. ProbeFile reads a source once and
 * JudgeImageFile classifies it, with a RIFF/WAVE tag taking precedence over size. ReadEpromImage
 * turns that probe into image bytes or into a message naming the file. EncodingOfImage, SlotUses
 * and ForeignHeaderWords each scan the image through ImageWord, and ReportImage combines them,
 * passing the per-slot approximated counts to ImageNotes.
 */
#include "core/eprom/image_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "core/io/path_text.h"

#include "core/audio/code_inverse.h"
#include "core/audio/sample_code.h"

namespace brevik {

ImageFileKind JudgeImageFile(std::uint64_t size, std::span<const std::uint8_t> firstBytes) {
    // tagAt checks bounds first, so bytes too short to hold a tag never match it, and such a file
    // is then judged by its size alone.
    auto tagAt = [&](std::size_t at, const char* tag) {
        return firstBytes.size() >= at + 4 &&
               std::equal(tag, tag + 4, firstBytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    // This test comes before the size tests, so a WAV file whose length equals an image's is still
    // judged Wav.
    if (tagAt(0, "RIFF") && tagAt(8, "WAVE")) return ImageFileKind::Wav;
    if (size == ImageBytes) return ImageFileKind::Image27C400;
    if (size == k27C160Bytes) return ImageFileKind::Image27C160;
    return ImageFileKind::Other;
}

ImageFileKind JudgeImageFileAt(const std::string& path) {
    const Result<FileProbe> probe = ProbeFile(path, /*wholeImage=*/false);
    // A path that cannot be opened or read, or whose size is not known before reading, counts as
    // Other.
    return probe && probe->regular ? probe->kind : ImageFileKind::Other;
}

std::string ImageFileKindText(ImageFileKind kind) {
    switch (kind) {
        case ImageFileKind::Image27C400:
            return "27C400 image";
        case ImageFileKind::Image27C160:
            return "27C160 image";
        case ImageFileKind::Wav:
            return "WAV file";
        case ImageFileKind::Other:
            break;
    }
    return "not an EPROM image";
}

namespace {

std::string WrongSizeText(const std::string& path, std::uint64_t size) {
    return TextForMessage(path) + " is " + std::to_string(size) +
           " bytes: an EPROM image is 524,288 bytes (27C400) or 2,097,152 bytes (27C160)";
}

}  // namespace

Result<FileProbe> ProbeFile(const std::string& path, bool wholeImage) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    return ProbeFile(file, wholeImage);
}

Result<FileProbe> ProbeFile(ByteSource& source, bool wholeImage) {
    constexpr std::size_t kHeadBytes = 12;  // enough to tell a WAV file
    FileProbe probe;
    // Whether the size is known decides how much is read below and whether size means the real
    // length or only the bytes received.
    probe.regular = source.SizeKnown();
    const bool imageSize =
        wholeImage && (source.Size() == ImageBytes || source.Size() == k27C160Bytes);
    // A stream is read to one byte past the largest image, which proves it too large without
    // reading without end. An image-sized regular file is read whole only when wholeImage asks for
    // it, and any other regular file only its first 12 bytes.
    const std::uint64_t limit = !probe.regular ? k27C160Bytes + 1
                                : imageSize    ? source.Size()
                                               : kHeadBytes;
    if (Status read = ReadUpTo(source, probe.bytes, limit); !read) return read;
    // For a stream, the size is the count it gave, which JudgeImageFile then compares with the two
    // image sizes.
    probe.size = probe.regular ? source.Size() : probe.bytes.size();
    // A regular file that gave fewer bytes than it holds shrank while it was read.
    if (probe.regular && imageSize && probe.bytes.size() != probe.size) {
        return Failure("Could not read all of " + TextForMessage(source.Name()));
    }
    probe.kind = JudgeImageFile(probe.size, probe.bytes);
    return probe;
}

Result<std::vector<std::uint8_t>> ReadEpromImage(const std::string& path) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    return ReadEpromImage(file);
}

Result<std::vector<std::uint8_t>> ReadEpromImage(ByteSource& source) {
    Result<FileProbe> probe = ProbeFile(source);
    if (!probe) return probe.status();
    const std::string& name = source.Name();
    switch (probe->kind) {
        case ImageFileKind::Image27C400:
        case ImageFileKind::Image27C160:
            // With wholeImage at its default of true, an image kind means the bytes hold the whole
            // image, whether it came from a regular file or from a stream that gave exactly an
            // image's size.
            return std::move(probe->bytes);
        case ImageFileKind::Wav:
            return Failure(TextForMessage(name) + " is a WAV file, not an EPROM image");
        case ImageFileKind::Other:
            break;
    }
    // Only a stream can exceed the largest size here, having given k27C160Bytes + 1 bytes. Its
    // real length is unknown, so the message quotes no size.
    if (!probe->regular && probe->size > k27C160Bytes) {
        return Failure(TextForMessage(name) +
                       " is larger than an EPROM image: it gave more than 2,097,152 bytes");
    }
    return Failure(WrongSizeText(name, probe->size));
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    // The 256-entry table is built once, on the first call, by running the bitwise reflected
    // CRC-32 step eight times over each byte value.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starts from all ones, feeds each byte through the table low bits first, and inverts at the
    // end, so an empty span gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32; for example, 524,288 bytes of 0xFF sum to 0x07F80000.
    for (std::uint8_t b : bytes) sum += b;
    return sum;
}

std::string ChecksumText(std::span<const std::uint8_t> bytes) {
    char text[64];
    // Two 8-digit fields make a 34-character line, well within the 64-byte buffer.
    std::snprintf(text, sizeof text, "CRC-32 %08X  byte sum %08X", Crc32(bytes), ByteSum(bytes));
    return text;
}

SampleEncoding EncodingOfImage(std::span<const std::uint8_t> image) {
    bool original = true;
    bool nearest = true;
    for (const SoundSlot& slot : SlotTable) {
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            const std::uint16_t word = ImageWord(image, w);
            // Each flag only goes from true to false, so after the scan it says whether that
            // encoder could have written every slot word. Header words are never checked.
            original = original && IsEncoderCode(word);
            nearest = nearest && IsNearestCode(word);
        }
    }
    // Original is chosen whenever it fits every word (even when nearest also fits) and also when
    // neither fits. Nearest is chosen only when original fails and nearest fits.
    return !original && nearest ? SampleEncoding::Nearest : SampleEncoding::Original;
}

std::array<SlotUse, SlotCount> SlotUses(std::span<const std::uint8_t> image) {
    std::array<SlotUse, SlotCount> uses{};
    const bool nearest = EncodingOfImage(image) == SampleEncoding::Nearest;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        SlotUse& use = uses[static_cast<std::size_t>(i)];
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            const std::uint16_t word = ImageWord(image, w);
            // usedSamples ends as one past the last nonzero word, counted from the slot's start,
            // and stays 0 for an all-zero slot.
            if (word != 0) use.usedSamples = w - slot.FirstWord + 1;
            // A word counts as approximated when the encoder chosen for the whole image could not
            // have written it.
            if (!(nearest ? IsNearestCode(word) : IsEncoderCode(word))) ++use.approximated;
            // The peak is taken from the decoded PCM rather than from the stored code.
            use.peak = std::max(use.peak, std::abs(static_cast<int>(DecodeSample(word))));
        }
    }
    return uses;
}

std::uint32_t ForeignHeaderWords(std::span<const std::uint8_t> image) {
    std::uint32_t foreign = 0;
    for (std::uint32_t w = 0; w < HeaderWords; ++w) foreign += ImageWord(image, w) != 0;
    return foreign;
}

std::vector<ImageNote> ImageNotes(const std::array<std::uint32_t, SlotCount>& approximated,
                                  std::uint32_t foreignHeaderWords) {
    std::vector<ImageNote> notes;
    for (int i = 0; i < SlotCount; ++i) {
        const std::uint32_t n = approximated[static_cast<std::size_t>(i)];
        // A slot with no approximated words gets no note, so a fully reproducible image with a
        // silent header yields an empty list.
        if (n > 0) notes.push_back({ImageNoteCode::ApproximatedWords, i, n});
    }
    if (foreignHeaderWords > 0) {
        // The header note carries slot -1 and is always appended after every slot note.
        notes.push_back({ImageNoteCode::ForeignHeader, -1, foreignHeaderWords});
    }
    return notes;
}

std::string ImageNoteText(const ImageNote& note, ImageNoteForm form) {
    const std::string n = std::to_string(note.words);
    // Only exactly one takes the singular, so zero reads as plural.
    const bool one = note.words == 1;
    if (note.code == ImageNoteCode::ApproximatedWords) {
        const std::string samples = n + (one ? " sample" : " samples");
        if (form == ImageNoteForm::ListItem) return samples;
        // Line and BelowTable share this longer wording for approximated words; only ListItem
        // shortens it.
        return samples + " approximated (words Brevik's encoder never writes)";
    }
    const std::string words = n + (one ? " word" : " words");
    switch (form) {
        case ImageNoteForm::Line:
            return "the header differs from Brevik's in " + words +
                   "; a rebuilt image has Brevik's silent header";
        case ImageNoteForm::ListItem:
            return "header: " + words +
                   " differ from Brevik's silent header, which a new build writes";
        case ImageNoteForm::BelowTable:
            break;
    }
    // Reached for BelowTable, and for any ImageNoteForm value outside the three cases.
    return "header: " + words + " differ from the silence Brevik writes";
}

std::string ImageNoteCodeName(ImageNoteCode code) {
    return code == ImageNoteCode::ApproximatedWords ? "approximated" : "foreign-header";
}

ImageReport ReportImage(std::span<const std::uint8_t> image) {
    ImageReport report;
    report.encoding = EncodingOfImage(image);
    report.slots = SlotUses(image);
    std::array<std::uint32_t, SlotCount> approximated{};
    // ImageNotes takes plain counts, so the approximated field of each SlotUse is copied into an
    // array of its own.
    for (std::size_t i = 0; i < SlotCount; ++i) approximated[i] = report.slots[i].approximated;
    report.notes = ImageNotes(approximated, ForeignHeaderWords(image));
    return report;
}

std::string ImageEncodingLine(SampleEncoding encoding) {
    // The original encoding gets an empty string.
    if (encoding != SampleEncoding::Nearest) return "";
    return "encoding: nearest (every word is one the nearest-level encoder writes)";
}

std::string PeakDbfsText(int peak) {
    // log10 of zero is undefined, so a silent slot gets text instead of a number.
    if (peak <= 0) return "-inf";
    char text[32];
    // Full scale is 32768: a peak of 16384 gives 20 log10(0.5), printed as -6.0, and 32767 prints
    // as -0.0.
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(peak / 32768.0));
    return text;
}

}  // namespace brevik

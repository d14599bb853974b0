/*
 * Tests the image inspection helpers: CRC-32 and byte-sum checksums checked against zlib and a
 * plain loop, and sorting a file into a WAV, one of two image sizes or other from its size and
 * first bytes. They also cover per-slot usage (used length, peak, approximated words), header
 * words that differ from silence, and the wording of the notes built from these. ReportImage is
 * checked to gather the same figures that SlotUses and ForeignHeaderWords give, with slot notes
 * ahead of the header note.
 */
#include "core/eprom/image_info.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "core/audio/sample_code.h"
#include "support/fixtures.h"

namespace brevik {
namespace {

TEST(ImageInfo, ChecksumsAgreeWithZlibAndAPlainSum) {
    const std::string check = "123456789";
    const std::span<const std::uint8_t> checkBytes(
        reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    EXPECT_EQ(Crc32(checkBytes), 0xCBF43926u);  // the CRC-32 check value
    // Empty input gives 0, the same starting value zlib uses.
    EXPECT_EQ(Crc32({}), 0u);

    // A fixed seed keeps the bytes the same on every run; the sizes cover one byte, a middle size
    // and a whole image.
    std::mt19937 random(5);
    for (std::size_t size : {std::size_t{1}, std::size_t{1000}, std::size_t{ImageBytes}}) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // zlib's crc32 called with a null buffer returns its initial value, which then seeds the
        // real call.
        const auto zlib =
            crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
        EXPECT_EQ(Crc32(bytes), zlib) << size;
        // The reference sum is kept in 64 bits so it cannot wrap, and the cast then checks that
        // ByteSum keeps just the low 32 bits.
        std::uint64_t sum = 0;
        for (std::uint8_t b : bytes) sum += b;
        EXPECT_EQ(ByteSum(bytes), static_cast<std::uint32_t>(sum)) << size;
    }
    // The sum wraps at 32 bits: 2 MiB of 0xFF is 0x1FE00000, no wrap; 32 MiB would.
    EXPECT_EQ(ByteSum(std::vector<std::uint8_t>(k27C160Bytes, 0xFF)), 0x1FE00000u);
}

TEST(ImageInfo, FilesAreJudgedBySizeAndContent) {
    // A minimal RIFF/WAVE head: the tag, four size bytes left at zero, then WAVE.
    const std::vector<std::uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const std::vector<std::uint8_t> zeros(12, 0);
    const std::vector<std::uint8_t> riffNotWave = {'R', 'I', 'F', 'F', 0,   0,
                                                   0,   0,   'A', 'V', 'I', ' '};
    // Content wins over size. A RIFF/WAVE head is a Wav at any size, and a head that is zero or
    // RIFF but not WAVE counts as an image only at exactly ImageBytes or k27C160Bytes. Anything
    // else, one byte over or an empty file with no head, is Other.
    const struct {
        std::uint64_t size;
        const std::vector<std::uint8_t>* head;
        ImageFileKind kind;
    } cases[] = {
        {ImageBytes, &zeros, ImageFileKind::Image27C400},
        {ImageBytes, &riff, ImageFileKind::Wav},  // a sound of exactly an image's size
        {ImageBytes, &riffNotWave, ImageFileKind::Image27C400},
        {k27C160Bytes, &zeros, ImageFileKind::Image27C160},
        {k27C160Bytes, &riff, ImageFileKind::Wav},
        {1000, &riff, ImageFileKind::Wav},
        {1000, &zeros, ImageFileKind::Other},
        {ImageBytes + 1, &zeros, ImageFileKind::Other},
        {0, nullptr, ImageFileKind::Other},
    };
    for (const auto& c : cases) {
        // A null head becomes an empty span, as for a file too short to give any bytes.
        const std::span<const std::uint8_t> head =
            c.head ? std::span<const std::uint8_t>(*c.head) : std::span<const std::uint8_t>();
        EXPECT_EQ(JudgeImageFile(c.size, head), c.kind) << c.size;
    }
}

TEST(ImageInfo, SlotUseIsTheLengthUpToTheLastSoundThePeakAndForeignWords) {
    std::vector<std::uint8_t> image(ImageBytes, 0);
    // put stores a 16-bit word little-endian at word index w, low byte first.
    auto put = [&](std::size_t w, std::uint16_t word) {
        image[2 * w] = static_cast<std::uint8_t>(word & 0xFF);
        image[2 * w + 1] = static_cast<std::uint8_t>(word >> 8);
    };
    const SoundSlot& sd2 = SlotTable[static_cast<std::size_t>(FindSlot("SD2"))];
    // 16384 is run through the encoder, so word 10 of SD2 holds a word the encoder really writes.
    put(sd2.FirstWord + 10, OffsetToCode(PcmToOffset(16384)));  // half of full scale
    put(sd2.FirstWord + 99, 5);                                 // never written by the encoder
    // Word 3 is in the header, which is zero in a silent image, so it counts as one foreign word.
    put(3, 1);
    const auto uses = SlotUses(image);
    const SlotUse& use = uses[static_cast<std::size_t>(FindSlot("SD2"))];
    // The used length runs to the last nonzero word: index 99 gives 100, even though the words
    // before it are mostly zero.
    EXPECT_EQ(use.usedSamples, 100u);
    // Only word 99 is counted, since the word at index 10 came from the encoder.
    EXPECT_EQ(use.approximated, 1u);
    // The peak is the decoded value of the stored word rather than the input 16384, so it allows
    // for any rounding in the codec.
    EXPECT_EQ(use.peak, OffsetToPcm(CodeToOffset(OffsetToCode(PcmToOffset(16384)))));
    // Half of full scale is 20·log10(0.5), about -6.0 dB, and a zero peak has no finite level.
    EXPECT_EQ(PeakDbfsText(use.peak), "-6.0");
    EXPECT_EQ(PeakDbfsText(0), "-inf");
    const SlotUse& empty = uses[static_cast<std::size_t>(FindSlot("BD1"))];
    EXPECT_EQ(empty.usedSamples, 0u);
    EXPECT_EQ(empty.peak, 0);
    EXPECT_EQ(ForeignHeaderWords(image), 1u);

    // The report holds the same, and notes the slot's word and the header's in that order.
    const ImageReport report = ReportImage(image);
    EXPECT_EQ(report.encoding, SampleEncoding::Original);
    EXPECT_EQ(report.slots[static_cast<std::size_t>(FindSlot("SD2"))].usedSamples, 100u);
    ASSERT_EQ(report.notes.size(), 2u);
    EXPECT_EQ(report.notes[0].code, ImageNoteCode::ApproximatedWords);
    EXPECT_EQ(report.notes[0].slot, FindSlot("SD2"));
    EXPECT_EQ(report.notes[0].words, 1u);
    EXPECT_EQ(report.notes[1].code, ImageNoteCode::ForeignHeader);
    EXPECT_EQ(report.notes[1].slot, -1);
    EXPECT_EQ(report.notes[1].words, 1u);
}

TEST(ImageInfo, AnImageThatComesBackAsItIsHasNoNotes) {
    // An all-zero image has a silent header and no unusual words, so it gets no notes.
    EXPECT_TRUE(ReportImage(std::vector<std::uint8_t>(ImageBytes, 0)).notes.empty());
    std::array<std::uint32_t, SlotCount> approximated{};
    approximated[5] = 3;
    // A note is made only for a slot with a nonzero count; with 0 header words there is no header
    // note, and index 5 becomes the note's slot.
    const std::vector<ImageNote> notes = ImageNotes(approximated, 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].slot, 5);
    EXPECT_EQ(notes[0].words, 3u);
}

TEST(ImageInfo, EachNoteHasOneWordingPerPlaceItStands) {
    using enum ImageNoteCode;
    using enum ImageNoteForm;
    struct Case {
        ImageNote note;
        ImageNoteForm form;
        const char* text;
    };
    // Line gives a whole sentence and ListItem a short fragment, and each chooses sample or
    // samples by the count.
    const Case cases[] = {
        {{ApproximatedWords, 0, 1},
         Line,
         "1 sample approximated (words Brevik's encoder never writes)"},
        {{ApproximatedWords, 0, 12},
         Line,
         "12 samples approximated (words Brevik's encoder never writes)"},
        {{ApproximatedWords, 0, 1}, ListItem, "1 sample"},
        {{ApproximatedWords, 0, 1234}, ListItem, "1234 samples"},
        {{ForeignHeader, -1, 1},
         Line,
         "the header differs from Brevik's in 1 word; a rebuilt image has Brevik's silent header"},
        {{ForeignHeader, -1, 4},
         Line,
         "the header differs from Brevik's in 4 words; a rebuilt image has Brevik's silent "
         "header"},
        {{ForeignHeader, -1, 4},
         ListItem,
         "header: 4 words differ from Brevik's silent header, which a new build writes"},
        {{ForeignHeader, -1, 1},
         BelowTable,
         "header: 1 word differ from the silence Brevik writes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageNoteText(c.note, c.form), c.text) << c.text;
    }
    EXPECT_EQ(ImageNoteCodeName(ApproximatedWords), "approximated");
    EXPECT_EQ(ImageNoteCodeName(ForeignHeader), "foreign-header");
    // Original encoding gets an empty line, so only Nearest is announced.
    EXPECT_EQ(ImageEncodingLine(SampleEncoding::Original), "");
    EXPECT_EQ(ImageEncodingLine(SampleEncoding::Nearest),
              "encoding: nearest (every word is one the nearest-level encoder writes)");
}

}  // namespace
}  // namespace brevik

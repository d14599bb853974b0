/*
 * Checks that slot analysis reports exactly the samples a built EPROM image would play, and marks
 * the sounds that would play wrong. The first test builds an image from a slot-text map holding an
 * over-long WAV, a WAV with bytes after its samples, and a missing file. It then decodes each
 * slot's image words through CodeToOffset and OffsetToPcm and compares them with the report's
 * heard samples. The second test runs AnalyzeSlot on BD1 over a table of fixtures and checks that
 * marks, codes, texts and names agree. The third writes the heard samples with WriteMonoWav and
 * reads the file back.
 */
#include "core/eprom/slot_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Le16;
using test::ReadBytes;
using test::TempDir;
using test::WavFixture;

TEST(SlotOverview, WhatIsHeardIsExactlyWhatTheImageHolds) {
    TempDir dir;
    SlotTexts texts;
    test::WriteRampWav(dir / "long.wav", 9000);  // longer than BD1
    WavFixture odd;
    odd.samples = {300, -300, 5000};
    // The five trailing bytes make two more 16-bit samples after the three real ones, with one
    // byte left over.
    odd.trailing = {'L', 'I', 'S', 'T', 9};
    test::WriteWav(dir / "odd.wav", odd);
    texts[FindSlot("BD1")] = dir / "long.wav";
    texts[FindSlot("Clvs")] = dir / "odd.wav";
    texts[FindSlot("HHCL")] = dir / "missing.wav";
    ASSERT_TRUE(BuildEpromImage(dir / "image.bin", texts, "", nullptr));
    auto image = ReadBytes(dir / "image.bin");

    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[i];
        SlotReport report = AnalyzeSlot(slot, texts[i], "");
        for (std::size_t k = 0; k < report.heard.size(); ++k) {
            // Each heard sample is compared with the little-endian word at byte 2 * (FirstWord +
            // k) of the image. The loop covers every slot, including those with no text, over
            // exactly as many words as the report heard.
            ASSERT_EQ(report.heard[k],
                      OffsetToPcm(CodeToOffset(Le16(image, 2 * (slot.FirstWord + k)))));
        }
    }
    SlotReport bd1 = AnalyzeSlot(SlotTable[FindSlot("BD1")], texts[FindSlot("BD1")], "");
    // The 9,000-sample ramp is cut to the slot: 4,096 words fill BD1's 8,192 bytes, so all of it
    // is used.
    EXPECT_EQ(bd1.heard.size(), 4096u);
    EXPECT_EQ(bd1.usedPercent, 100);
    SlotReport clvs = AnalyzeSlot(SlotTable[FindSlot("Clvs")], texts[FindSlot("Clvs")], "");
    EXPECT_EQ(clvs.samplesTaken,
              5u);  // 3 samples, then the LIST chunk's 4 bytes; the odd byte dropped
}

// Each case's marks are checked three ways: as the report's texts, as codes, and as those codes
// turned back into texts and names. All three must line up in the same order.
TEST(SlotOverview, MarksWhatWillSoundWrong) {
    TempDir dir;
    auto wav = [&](const std::string& name, WavFixture fixture) {
        test::WriteWav(dir / name, fixture);
        return dir / name;
    };
    WavFixture plain;
    plain.samples.assign(100, 1000);
    WavFixture stereo = plain;
    stereo.channels = 2;
    WavFixture bits24 = plain;
    bits24.bitsPerSample = 24;
    WavFixture slow = plain;
    slow.rate = 22050;
    WavFixture longer;
    longer.samples.assign(5000, 1000);
    // A data size far beyond the file's 100 samples, which fit.
    WavFixture lying = plain;
    lying.dataSizeOverride = 0x7FFFFFF0;
    WavFixture loud = plain;
    loud.samples[50] = 32767;
    std::string listFirst = dir / "list.wav";
    auto bytes = test::WavBytes(plain);
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    // In a canonical 44-byte header the data chunk starts at byte 36, so the 12-byte LIST chunk
    // lands between the format and data chunks.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    test::WriteBytes(listFirst, bytes);

    using enum ReportMark;
    struct Case {
        std::string text;
        std::vector<std::string> marks;
        std::vector<ReportMark> codes;
        std::vector<std::string> names;  // as the page's bridge gives them
    };
    // An empty text gives no marks, and the plain 100-sample mono file fits and gives none either.
    const Case cases[] = {
        {"", {}, {}, {}},
        {wav("plain.wav", plain), {}, {}, {}},
        {dir / "gone.wav", {"missing file"}, {MissingFile}, {"missing-file"}},
        {wav("stereo.wav", stereo),
         {"not mono 16-bit PCM"},
         {NotMono16BitPcm},
         {"not-mono-16-bit-pcm"}},
        {wav("bits24.wav", bits24),
         {"not mono 16-bit PCM"},
         {NotMono16BitPcm},
         {"not-mono-16-bit-pcm"}},
        {wav("slow.wav", slow), {"not 31250 Hz"}, {Not31250Hz}, {"not-31250-hz"}},
        {wav("long.wav", longer), {"longer than the slot"}, {LongerThanSlot}, {"longer-than-slot"}},
        {wav("lying.wav", lying),
         {"metadata before the samples"},
         {MetadataFirst},
         {"metadata-first"}},
        {listFirst, {"metadata before the samples"}, {MetadataFirst}, {"metadata-first"}},
        {wav("loud.wav", loud), {"clipping"}, {Clipping}, {"clipping"}},
    };
    // Every case uses BD1, whose 8,192 bytes the 5,000-sample file (10,000 bytes) overflows.
    const SoundSlot& bd1 = SlotTable[FindSlot("BD1")];
    for (const Case& c : cases) {
        const SlotReport report = AnalyzeSlot(bd1, c.text, "");
        EXPECT_EQ(ReportMarks(report), c.marks) << c.text;
        const std::vector<ReportMark> codes = ReportMarkCodes(report);
        EXPECT_EQ(codes, c.codes) << c.text;
        std::vector<std::string> texts;
        std::vector<std::string> names;
        for (ReportMark code : codes) {
            texts.push_back(ReportMarkText(code));
            names.push_back(ReportMarkName(code));
        }
        EXPECT_EQ(texts, c.marks) << c.text;
        EXPECT_EQ(names, c.names) << c.text;
    }
    SlotReport r = AnalyzeSlot(bd1, dir / "plain.wav", "");
    EXPECT_EQ(r.usedPercent, 2);  // 200 of 8,192 bytes
    // The expected peak sends 1000 through the same encode and decode steps the image uses. It
    // therefore measures the level after quantisation, not 1000 itself.
    EXPECT_NEAR(
        r.peakDbfs,
        20 * std::log10(OffsetToPcm(CodeToOffset(OffsetToCode(PcmToOffset(1000)))) / 32768.0),
        1e-9);
    // An empty slot text leaves the report marked empty.
    EXPECT_TRUE(AnalyzeSlot(bd1, "", "").empty);
}

// The written file is a 44-byte header plus three 16-bit samples, 50 bytes in all, with the rate
// at byte 24 and the samples from byte 44.
TEST(SlotOverview, HeardSoundIsWrittenAsAPlainWav) {
    TempDir dir;
    WavFixture fixture;
    fixture.samples = {1000, -1000, 16384};
    test::WriteWav(dir / "s.wav", fixture);
    SlotReport r = AnalyzeSlot(SlotTable[0], dir / "s.wav", "");
    ASSERT_TRUE(WriteMonoWav(dir / "heard.wav", {}, kSlotSampleRate, r.heard));
    auto wav = ReadBytes(dir / "heard.wav");
    ASSERT_EQ(wav.size(), 50u);
    EXPECT_EQ(test::Le32(wav, 24), 31250u);
    // 1000 and -1000 come back as 976 and -960 after the slot's encoding, while 16384 survives
    // unchanged. The file holds the heard values, not the source ones.
    EXPECT_EQ(static_cast<std::int16_t>(Le16(wav, 44)), 976);
    EXPECT_EQ(static_cast<std::int16_t>(Le16(wav, 46)), -960);
    EXPECT_EQ(static_cast<std::int16_t>(Le16(wav, 48)), 16384);
}

}  // namespace
}  // namespace brevik

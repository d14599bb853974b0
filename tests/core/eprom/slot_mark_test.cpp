#include "core/eprom/slot_mark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/audio/sound_check.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::DataChunk;
using test::FormatChunk;
using test::RiffChunk;
using test::RiffWavBytes;

RiffChunk WithSize(RiffChunk chunk, long long size) {
    chunk.sizeOverride = size;
    return chunk;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> Mono16(std::size_t dataBytes) {
    return RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(dataBytes)});
}

// What a slot row and brevik-cli check say of a sound, from its chunks: the noise of a sound
// that is no 16-bit mono PCM, and the real length of its data against the slot.
TEST(SlotMark, RowAndCheckTellWhatTheMachineWouldPlayWrong) {
    struct Case {
        const char* name;
        const char* key;
        std::vector<std::uint8_t> bytes;
        std::string row;   // the row's mark, "" for none
        std::string line;  // check's line
    };
    const Case cases[] = {
        {"plain 16-bit mono", "BD1", Mono16(4000), "",
         "data chunk: 4,000 bytes, slot holds 8,192: fits"},
        {"exactly the slot", "BD1", Mono16(8192), "",
         "data chunk: 8,192 bytes, slot holds 8,192: fits"},
        {"one byte more", "BD1", Mono16(8193),
         "longer than the slot: data 8,193 bytes, slot holds 8,192",
         "data chunk: 8,193 bytes, slot holds 8,192: longer than the slot"},
        {"44.1 kHz stereo", "SD2", RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(8000)}),
         "not a slot sound: plays as noise",
         "data chunk: 8,000 bytes, slot holds 32,768: 16-bit stereo PCM, not a slot sound: plays "
         "as noise"},
        {"24-bit extensible", "Crs1",
         RiffWavBytes({FormatChunk(1, 2, 44100, 24, true), DataChunk(529200)}),
         "not a slot sound: plays as noise; data 529,200 bytes, slot holds 71,680",
         "data chunk: 529,200 bytes, slot holds 71,680: longer than the slot; 24-bit stereo PCM, "
         "not a slot sound: plays as noise"},
        {"LIST before data", "BD1",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16),
                       RiffChunk{"LIST", std::vector<std::uint8_t>(30)}, DataChunk(1000)}),
         "", "data chunk: 1,000 bytes, slot holds 8,192: fits"},
        {"data size larger than the file", "BD1",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16), WithSize(DataChunk(100), 0x7FFFFFF0)}), "",
         "data chunk: 100 bytes (its header says 2,147,483,632; the file ends first), slot holds "
         "8,192: fits"},
        // Cut in its header: nothing follows the bytes the image builder skips.
        {"truncated", "BD1", Cut(Mono16(4000), 30), "no samples: silent",
         "no data chunk, slot holds 8,192: no samples: silent"},
        {"truncated after its header", "BD1", Cut(Mono16(4000), 60), "",
         "data chunk: 16 bytes (its header says 4,000; the file ends first), slot holds 8,192: "
         "fits"},
        // A RIFF file of another kind: what follows byte 44 is played as samples.
        {"RIFF of another kind", "BD1",
         [] {
             std::vector<std::uint8_t> avi = Mono16(200);
             std::copy_n("AVI ", 4, avi.begin() + 8);
             return avi;
         }(),
         "not a slot sound: plays as noise",
         "no data chunk, slot holds 8,192: no WAV file, not a slot sound: plays as noise"},
        {"no WAV file", "BD1",
         [] {
             std::vector<std::uint8_t> flac(300, 0x5A);
             std::copy_n("fLaC", 4, flac.begin());
             return flac;
         }(),
         "not a slot sound: plays as noise",
         "no data chunk, slot holds 8,192: no WAV file, not a slot sound: plays as noise"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundSlot& slot = SlotTable[FindSlot(c.key)];
        const std::string path = dir / "sound.wav";
        test::WriteBytes(path, c.bytes);
        const SlotMark mark = MarkSlotFile(slot, path, "");
        EXPECT_EQ(SlotMarkText(mark), c.row);
        EXPECT_EQ(DataChunkLine(mark), c.line);
        EXPECT_EQ(mark.any(), !c.row.empty());
        // A prepared copy mends whatever a mark says of samples that are there.
        EXPECT_EQ(mark.preparable(), !c.row.empty() && !mark.noSamples);
        EXPECT_EQ(SlotMarkDetail(mark).empty(), c.row.empty());
    }
}

// Each mark has a code a face decides on; the row's words are built from the codes' words.
TEST(SlotMark, EachMarkHasACodeAndTheRowSaysItsWords) {
    using enum SlotMarkCode;
    auto markOf = [](bool missing, bool noSamples, bool noise, bool longer) {
        SlotMark mark;
        mark.missing = missing;
        mark.noSamples = noSamples;
        mark.playsAsNoise = noise;
        mark.longer = longer;
        mark.chunks.dataBytes = 100000;
        mark.capacityBytes = 8192;
        return mark;
    };
    struct Case {
        SlotMark mark;
        std::vector<SlotMarkCode> codes;
        std::string row;
    };
    const Case cases[] = {
        {markOf(false, false, false, false), {}, ""},
        {markOf(true, false, false, false), {Missing}, "missing file"},
        {markOf(false, true, false, false), {NoSamples}, "no samples: silent"},
        {markOf(false, false, true, false), {PlaysAsNoise}, "not a slot sound: plays as noise"},
        {markOf(false, false, false, true),
         {Longer},
         "longer than the slot: data 100,000 bytes, slot holds 8,192"},
        {markOf(false, false, true, true),
         {PlaysAsNoise, Longer},
         "not a slot sound: plays as noise; data 100,000 bytes, slot holds 8,192"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlotMarkCodes(c.mark), c.codes) << c.row;
        EXPECT_EQ(SlotMarkText(c.mark), c.row);
        // The row starts with the words of its first code.
        if (!c.codes.empty()) {
            EXPECT_TRUE(c.row.starts_with(SlotMarkCodeText(c.codes.front()))) << c.row;
        }
    }
}

// The sound check reads offset 40 as the data size; an extensible header has something else
// there, so only the walk finds that the sound is longer than the slot.
TEST(SlotMark, FindsTheLengthTheFirst44BytesHide) {
    test::TempDir dir;
    const std::string path = dir / "crash.wav";
    test::WriteBytes(path, RiffWavBytes({FormatChunk(1, 2, 44100, 24, true), DataChunk(529200)}));
    const SoundSlot& crash = SlotTable[FindSlot("Crs1")];
    const SoundHeaderCheck check = CheckSoundHeader(path, crash.CapacityBytes);
    ASSERT_TRUE(check.opened);
    EXPECT_EQ(std::count(check.notes.begin(), check.notes.end(), SoundNote::TooLong), 0);
    const SlotMark mark = MarkSlotFile(crash, path, "");
    EXPECT_TRUE(mark.longer);
    EXPECT_EQ(mark.chunks.dataBytes, 529200u);
    EXPECT_EQ(
        SlotMarkDetail(mark),
        "24-bit stereo PCM: the machine plays 16-bit mono PCM samples, so it would play this "
        "as noise.\nThe data chunk holds 529,200 bytes, the slot 71,680: the end is cut off.");
}

TEST(SlotMark, FindsTheSlotFileAsTheBuilderDoes) {
    test::TempDir dir;
    const std::string program = dir / "prog/";
    std::filesystem::create_directories(program);
    test::WriteBytes(dir / "prog/wide.wav",
                     RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(100)}));
    test::WriteBytes(dir / "plain.wav", Mono16(100));
    const SoundSlot& slot = SlotTable[0];
    struct Case {
        std::string text;
        std::string row;
    };
    const Case cases[] = {
        {"", ""},
        {dir / "plain.wav", ""},
        {"wide.wav", "not a slot sound: plays as noise"},  // beside the program
        {dir / "gone.wav", "missing file"},
        {dir / "prog", "missing file"},  // a folder is no sound
    };
    for (const Case& c : cases) {
        const SlotMark mark = MarkSlotFile(slot, c.text, program);
        EXPECT_EQ(SlotMarkText(mark), c.row) << c.text;
        // Nothing to prepare from a file that is not there.
        EXPECT_FALSE(mark.missing && mark.preparable());
    }
}

#ifndef _WIN32
// A pipe named in a slot is never opened: the row would wait for a writer for ever.
TEST(SlotMark, LeavesAPipeUnread) {
    test::TempDir dir;
    const std::string fifo = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const SlotMark mark = MarkSlotFile(SlotTable[0], fifo, "");
    EXPECT_FALSE(mark.any());
}
#endif

TEST(SlotMark, GroupsDigitsByThousands) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},        {1000, "1,000"},
        {71680, "71,680"}, {529200, "529,200"}, {4294967295u, "4,294,967,295"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(GroupedNumber(n), text);
}

}  // namespace
}  // namespace brevik

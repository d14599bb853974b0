// Every writer of an output makes the same bytes in memory (the page's byte buffer) and in a
// file (the desktop program and brevik-cli), and treats its output alike whatever it is: opened
// before any input is read, every failed write passed on, and committed only when complete.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/byte_sink.h"
#include "core/io/byte_source.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// An output that fails where it is told to, and remembers what the writer did to it.
class FaultySink final : public ByteSink {
  public:
    // None never fails. Open fails when opened. Write fails as soon as a write would carry the
    // output past failAt bytes.
    enum class Fault { None, Open, Write };
    FaultySink(Fault fault, std::size_t failAt) : fault_(fault), failAt_(failAt) {}
    const std::string& Name() const override { return name_; }
    Status Open() override {
        // Catches a writer that opens its output twice.
        EXPECT_FALSE(opened) << "opened twice";
        opened = true;
        if (fault_ == Fault::Open) return Failure("no room for kit.out");
        return {};
    }
    Status Write(std::span<const std::uint8_t> bytes) override {
        EXPECT_TRUE(opened) << "written before it was opened";
        EXPECT_FALSE(committed) << "written after the commit";
        // A write is refused whole, so written never grows beyond failAt. With failAt 0, the first
        // non-empty write fails.
        if (fault_ == Fault::Write && written.size() + bytes.size() > failAt_) {
            return Failure("kit.out: the disk is full");
        }
        written.insert(written.end(), bytes.begin(), bytes.end());
        return {};
    }
    // Commit only records the call; the tests check committed to learn whether a failed output was
    // committed.
    Status Commit() override {
        committed = true;
        return {};
    }

    bool opened = false;
    bool committed = false;
    std::vector<std::uint8_t> written;

  private:
    Fault fault_;
    std::size_t failAt_;
    std::string name_ = "kit.out";
};

std::vector<std::int16_t> Ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t k = 0; k < n; ++k) s[k] = test::RampSample(k);
    return s;
}

// A writer run into `out`; `inputsRead` counts what it took from its inputs.
using Writer = std::function<Status(ByteSink& out, int& inputsRead)>;

struct Case {
    const char* name;
    Writer write;
    std::vector<std::uint8_t> expected;
};

// Each case pairs a writer with the bytes it must produce. The tests rebuild the cases every time,
// so each run starts with fresh inputs.
std::vector<Case> Cases(const TempDir& dir) {
    // More samples than one block, so the sound goes out in several writes.
    const std::vector<std::int16_t> samples = Ramp(70001);
    test::WavFixture wav;
    wav.samples = samples;

    test::WriteRampWav(dir / "kick.wav", 3000);
    SlotTexts texts{};
    texts[0] = dir / "kick.wav";
    texts[5] = dir / "missing.wav";  // silent, and reported
    std::vector<std::uint8_t> kick = test::ReadBytes(dir / "kick.wav");
    MemorySource kickBytes(kick, "kick.wav");
    SlotSources sources{};
    sources[0] = &kickBytes;
    // The expected image is built from memory with only slot 0 filled. The file writer, with slot
    // 5 naming a missing file, must produce exactly these bytes.
    const std::vector<std::uint8_t> image = BuildImageBytes(sources, nullptr);

    std::vector<std::uint8_t> vastbank;
    for (std::uint8_t seed = 1; seed <= kVastbankBanks; ++seed) {
        const std::vector<std::uint8_t> bank = test::PatternImage(seed);
        vastbank.insert(vastbank.end(), bank.begin(), bank.end());
    }

    return {
        {"wav",
         [samples](ByteSink& out, int& inputsRead) {
             // at carries the position in samples across blocks, and each block request counts as
             // one input read.
             std::size_t at = 0;
             return WriteMonoWav(out, kSlotSampleRate, samples.size(),
                                 [&](std::span<std::int16_t> block) {
                                     ++inputsRead;
                                     for (std::int16_t& s : block) s = samples[at++];
                                     return Status{};
                                 });
         },
         test::WavBytes(wav)},
        {"wav from memory",
         [samples](ByteSink& out, int&) { return WriteMonoWav(out, kSlotSampleRate, samples); },
         test::WavBytes(wav)},
        {"image",
         [texts](ByteSink& out, int& inputsRead) {
             // Only slot 5 may be reported, and each report counts as an input read.
             return WriteEpromImage(out, texts, "", [&](int slot, const std::string&) {
                 EXPECT_EQ(slot, 5);
                 ++inputsRead;
             });
         },
         image},
        {"vastbank",
         [](ByteSink& out, int& inputsRead) {
             std::array<std::vector<std::uint8_t>, kVastbankBanks> banks;
             std::vector<MemorySource> bankSources;
             bankSources.reserve(kVastbankBanks);
             for (std::size_t i = 0; i < kVastbankBanks; ++i) {
                 banks[i] = test::PatternImage(static_cast<std::uint8_t>(i + 1));
                 bankSources.emplace_back(banks[i], "bank" + std::to_string(i + 1) + ".bin");
             }
             return WriteVastbankImage(out, [&](int bank) -> Result<ByteSource*> {
                 ++inputsRead;
                 // Banks are numbered from 1, hence bank - 1 as the index.
                 return &bankSources[static_cast<std::size_t>(bank - 1)];
             });
         },
         vastbank},
    };
}

TEST(WritersOverSinks, MemoryAndFileGetTheSameBytes) {
    TempDir dir;
    for (const Case& c : Cases(dir)) {
        SCOPED_TRACE(c.name);
        // The counter is shared by both runs and never checked here.
        int read = 0;
        MemorySink memory;
        ASSERT_TRUE(c.write(memory, read));
        EXPECT_EQ(memory.Bytes(), c.expected);
        FileSink file(dir / "out.bin", {});
        ASSERT_TRUE(c.write(file, read));
        EXPECT_EQ(test::ReadBytes(dir / "out.bin"), c.expected);
    }
}

// The status must be the sink's own error, unchanged. No input may have been read, so every writer
// has to open its output before it reads.
TEST(WritersOverSinks, AnOutputThatCannotBeOpenedStopsTheWriterBeforeItReads) {
    TempDir dir;
    for (const Case& c : Cases(dir)) {
        SCOPED_TRACE(c.name);
        int read = 0;
        FaultySink out(FaultySink::Fault::Open, 0);
        const Status status = c.write(out, read);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), "no room for kit.out");
        EXPECT_EQ(read, 0);
        EXPECT_TRUE(out.written.empty());
        EXPECT_FALSE(out.committed);
    }
}

// At the first byte, within the output and at its last byte: a writer that let one failed
// write go would commit an output with a hole in it.
TEST(WritersOverSinks, AFailedWriteIsPassedOnAndNothingIsCommitted) {
    TempDir dir;
    for (const Case& c : Cases(dir)) {
        for (const std::size_t failAt :
             {std::size_t{0}, c.expected.size() / 2, c.expected.size() - 1}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(failAt));
            int read = 0;
            FaultySink out(FaultySink::Fault::Write, failAt);
            const Status status = c.write(out, read);
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), "kit.out: the disk is full");
            EXPECT_FALSE(out.committed);
            EXPECT_LE(out.written.size(), failAt);
        }
    }
}

TEST(WritersOverSinks, AWavThatCannotHoldItsSamplesIsRefusedBeforeTheOutputOpens) {
    FaultySink out(FaultySink::Fault::None, 0);
    int asked = 0;
    const Status status =
        WriteMonoWav(out, kSlotSampleRate, kMaxWavDataBytes / 2 + 1, [&](std::span<std::int16_t>) {
            ++asked;
            return Status{};
        });
    ASSERT_FALSE(status);
    // The refusal comes before Open, so the block callback is never called and the output never
    // opens.
    EXPECT_EQ(status.error(), "Could not write kit.out: a WAV file cannot hold that many samples");
    EXPECT_FALSE(out.opened);
    EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace brevik

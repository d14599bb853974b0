// Every reader of outside input gives the same answer for a file and for the same bytes in
// memory (the page hands the core a browser's file as bytes; the desktop program and
// brevik-cli hand it a path), and names bytes in memory by the name they came under.
#include <gtest/gtest.h>

#include <array>

#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_info.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/vastbank.h"
#include "core/io/byte_source.h"
#include "core/project/app_paths.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// Builds n samples from test::RampSample, so every fixture holds the same sound on every run.
std::vector<std::int16_t> Ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t k = 0; k < n; ++k) s[k] = test::RampSample(k);
    return s;
}

// Sounds that take the readers' different paths: plain, cut off by the slot, shorter than a
// header, metadata first, stereo, an odd last byte.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Sounds() {
    test::WavFixture plain;
    plain.samples = Ramp(3000);
    test::WavFixture longer;
    longer.samples = Ramp(70000);
    test::WavFixture stereo;
    stereo.channels = 2;
    stereo.samples = Ramp(500);
    test::WavFixture tagged;
    tagged.samples = Ramp(100);
    tagged.trailing = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
    // The plain WAV plus one extra byte, giving an odd length.
    std::vector<std::uint8_t> odd = test::WavBytes(plain);
    odd.push_back(0x7F);
    return {{"plain", test::WavBytes(plain)},
            {"longer", test::WavBytes(longer)},
            {"stereo", test::WavBytes(stereo)},
            {"tagged", test::WavBytes(tagged)},
            {"short", {'R', 'I', 'F', 'F', 1}},
            {"odd", odd},
            {"empty", {}}};
}

// Each sound is read once from a file in the temp folder and once from a MemorySource carrying the
// same name, and every reader must give equal results.
TEST(ReadersOverBytes, SoundReadersAgreeForFileAndMemory) {
    TempDir dir;
    const SoundSlot& bd1 = SlotTable[static_cast<std::size_t>(FindSlot("BD1"))];
    for (const auto& [name, bytes] : Sounds()) {
        SCOPED_TRACE(name);
        const std::string path = dir / (name + ".wav");
        test::WriteBytes(path, bytes);

        const SoundHeaderCheck fromFile = CheckSoundHeader(path, bd1.CapacityBytes);
        MemorySource memory(bytes, name + ".wav");
        const SoundHeaderCheck fromMemory = CheckSoundHeader(memory, bd1.CapacityBytes);
        EXPECT_TRUE(fromFile.opened && fromMemory.opened);
        EXPECT_EQ(fromFile.notes, fromMemory.notes);
        EXPECT_EQ(fromFile.header.dataSize, fromMemory.header.dataSize);
        // IsReadySlotSound takes a name as well as the check, so the memory side passes the name
        // its source carries.
        EXPECT_EQ(IsReadySlotSound(path, fromFile), IsReadySlotSound(name + ".wav", fromMemory));
        EXPECT_EQ(IsPlayableAsIs(fromFile), IsPlayableAsIs(fromMemory));

        // The range holds two bytes per word of BD1's span. The two buffers start with different
        // fillers, 0xAA and 0x55, so they can only end equal if the encoder wrote every byte.
        std::vector<std::uint8_t> fileRange(2 * (bd1.EndWord - bd1.FirstWord), 0xAA);
        std::vector<std::uint8_t> memoryRange(fileRange.size(), 0x55);
        const Result<SlotSound> a = EncodeSlotFile(path, fileRange);
        MemorySource again(bytes, name + ".wav");
        const Result<SlotSound> b = EncodeSlotSound(again, memoryRange);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(fileRange, memoryRange);  // every byte of the range written, the same
        EXPECT_EQ(a->samplesTaken, b->samplesTaken);
        EXPECT_EQ(a->longer, b->longer);

        MemorySource third(bytes, name + ".wav");
        const SlotReport fileReport = AnalyzeSlot(bd1, path, "");
        const SlotReport memoryReport = AnalyzeSlot(bd1, third);
        EXPECT_EQ(ReportMarks(fileReport), ReportMarks(memoryReport));
        EXPECT_EQ(fileReport.heard, memoryReport.heard);
    }
    // front() is the "plain" sound, here under a name that belongs to no file.
    const std::vector<std::uint8_t> plain = Sounds().front().second;
    MemorySource plainSource(plain, "drop.wav");
    EXPECT_TRUE(IsReadySlotSound("drop.wav", CheckSoundHeader(plainSource, bd1.CapacityBytes)));
}

// The seven sounds fill slots 0, 3, …, 18, both as files and as memory sources. Slot 22 names a
// missing file only, and sources leaves it null.
TEST(ReadersOverBytes, TheImageBuiltInMemoryIsTheImageWritten) {
    TempDir dir;
    const auto sounds = Sounds();
    SlotTexts texts;
    // owned keeps the MemorySources alive while sources holds raw pointers to them.
    std::vector<std::unique_ptr<MemorySource>> owned;
    SlotSources sources{};
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const std::size_t slot = 3 * i;  // spread over the panels
        texts[slot] = dir / (sounds[i].first + ".wav");
        test::WriteBytes(texts[slot], sounds[i].second);
        owned.push_back(std::make_unique<MemorySource>(sounds[i].second, sounds[i].first));
        sources[slot] = owned.back().get();
    }
    texts[22] = dir / "none.wav";  // cannot be opened: silent from a file, and reported
    ASSERT_TRUE(BuildEpromImage(dir / "kit.bin", texts, "", nullptr));
    int failed = -1;
    const std::vector<std::uint8_t> image =
        BuildImageBytes(sources, [&](int slot, const std::string&) { failed = slot; });
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(image, test::ReadBytes(dir / "kit.bin"));
}

TEST(ReadersOverBytes, ImageReadersAgreeAndNameTheBytes) {
    TempDir dir;
    const std::vector<std::uint8_t> image = test::PatternImage(3);
    test::WavFixture sound;
    // 262,122 samples at 2 bytes each make 524,244 data bytes; with the header that is 524,288
    // bytes, the size of an image. A probe therefore cannot tell the kinds apart by size alone.
    sound.samples = Ramp(262122);  // 524,288 bytes in all: a WAV file, not an image
    const std::vector<std::uint8_t> wav = test::WavBytes(sound);
    const std::vector<std::uint8_t> odd(1000, 1);
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
             {"kit.bin", image}, {"sound.bin", wav}, {"odd.bin", odd}}) {
        SCOPED_TRACE(name);
        test::WriteBytes(dir / name, bytes);
        MemorySource memory(bytes, name);
        const Result<FileProbe> a = ProbeFile(dir / name);
        const Result<FileProbe> b = ProbeFile(memory);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(a->size, b->size);
        EXPECT_EQ(a->bytes, b->bytes);
        MemorySource again(bytes, name);
        const Result<std::vector<std::uint8_t>> read = ReadEpromImage(again);
        // Only the real image is accepted, and each refusal begins with the name the bytes came
        // under.
        EXPECT_EQ(read.ok(), name == "kit.bin");
        if (read) {
            EXPECT_EQ(*read, image);
        } else {
            EXPECT_EQ(read.error().rfind(name + " is ", 0), 0u) << read.error();
        }

        MemorySource toWav(bytes, name);
        // Conversion to WAV succeeds for all three inputs, the odd-sized one included.
        ASSERT_TRUE(ConvertImageToWavFile(dir / name, dir / (name + ".file.wav")));
        ASSERT_TRUE(ConvertImageToWavFile(toWav, dir / (name + ".memory.wav")));
        EXPECT_EQ(test::ReadBytes(dir / (name + ".file.wav")),
                  test::ReadBytes(dir / (name + ".memory.wav")));
    }
}

TEST(ReadersOverBytes, UlawAndBanksAgreeForFileAndMemory) {
    TempDir dir;
    std::vector<std::uint8_t> raw(5000);
    // i * 13 wraps to 8 bits, so the 5000 bytes run through many different values.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 13);
    test::WriteBytes(dir / "kick.obj", raw);
    MemorySource ulaw(raw, "kick.obj");
    ASSERT_TRUE(ConvertUlawFile(dir / "kick.obj", dir / "file.wav", 24000));
    ASSERT_TRUE(ConvertUlaw(ulaw, dir / "memory.wav", 24000));
    EXPECT_EQ(test::ReadBytes(dir / "file.wav"), test::ReadBytes(dir / "memory.wav"));

    BankPaths paths;
    std::array<std::vector<std::uint8_t>, 4> banks;
    std::vector<std::unique_ptr<MemorySource>> owned;
    std::array<ByteSource*, 4> sources{};
    for (int b = 0; b < 4; ++b) {
        // Bank b is ImageBytes + 10·b bytes long, so all banks after the first are longer than an
        // image.
        banks[b] = test::PatternImage(static_cast<std::uint8_t>(b), ImageBytes + 10 * b);
        paths[b] = dir / ("bank" + std::to_string(b) + ".bin");
        test::WriteBytes(paths[b], banks[b]);
        owned.push_back(std::make_unique<MemorySource>(banks[b], "bank" + std::to_string(b)));
        sources[b] = owned.back().get();
    }
    ASSERT_TRUE(BuildVastbankImage(dir / "vast.bin", paths, nullptr));
    const Result<std::vector<std::uint8_t>> joined = JoinBanks(sources);
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, test::ReadBytes(dir / "vast.bin"));

    banks[2].resize(100);
    MemorySource shortBank(banks[2], "third.bin");
    sources[2] = &shortBank;
    for (auto& source : owned) source = std::make_unique<MemorySource>(banks[0], "first.bin");
    sources[0] = owned[0].get();
    sources[1] = owned[1].get();
    const Result<std::vector<std::uint8_t>> refused = JoinBanks(sources);
    ASSERT_FALSE(refused);
    // Banks are numbered from 1 in the message, so index 2 is reported as bank 3.
    EXPECT_EQ(refused.error(), "Bank 3 file third.bin is shorter than 524,288 bytes");
}

TEST(ReadersOverBytes, ProjectAndSettingsReadTheSameFromBytes) {
    TempDir dir;
    // The text has a CRLF comment, a BD1 key in another section that must not be taken, lower-case
    // section and key names, and a quoted SD1 value with blanks around it.
    const std::string text =
        "; kept\r\n[Other]\nBD1=not this\n[wav_files]\nbd1=kick.wav\nSD1= \"spaced\" "
        "\nChna=c.wav\n";
    test::WriteText(dir / "kit.ini", text);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    SlotTexts fromFile, fromMemory;
    bool fileSection = false, memorySection = false;
    ASSERT_TRUE(LoadProjectFile(dir / "kit.ini", fromFile, &fileSection));
    MemorySource project(bytes, "kit.ini");
    ASSERT_TRUE(LoadProject(project, fromMemory, &memorySection));
    EXPECT_EQ(fromFile, fromMemory);
    EXPECT_TRUE(fileSection && memorySection);
    EXPECT_EQ(fromMemory[0], "kick.wav");

    std::vector<std::uint8_t> nul = bytes;
    // Index 3 falls inside the leading comment, so the NUL is found before any section is read.
    nul[3] = 0;
    MemorySource withNul(nul, "kit.ini");
    const Status refused = LoadProject(withNul, fromMemory);
    EXPECT_EQ(refused.error(), "it holds a NUL byte, so it is no text file");

    // The kit's pattern beside the slots.
    const std::string withPattern = text + "[Pattern]\nsd1=x.x.\nTEMPO=90\n";
    test::WriteText(dir / "beat.ini", withPattern);
    const std::vector<std::uint8_t> patternBytes(withPattern.begin(), withPattern.end());
    MemorySource patternSource(patternBytes, "beat.ini");
    const Result<std::optional<KitPattern>> filePattern = LoadProjectPattern(dir / "beat.ini");
    const Result<std::optional<KitPattern>> memoryPattern = LoadProjectPattern(patternSource);
    ASSERT_TRUE(filePattern && memoryPattern && filePattern->has_value() &&
                memoryPattern->has_value());
    // The two patterns are compared through their text form.
    EXPECT_EQ(KitPatternText(**filePattern), KitPatternText(**memoryPattern));
    EXPECT_EQ((**memoryPattern).tempo, 90);
    MemorySource nulPattern(nul, "kit.ini");
    const Result<std::optional<KitPattern>> refusedPattern = LoadProjectPattern(nulPattern);
    ASSERT_FALSE(refusedPattern);
    EXPECT_EQ(refusedPattern.error(), "it holds a NUL byte, so it is no text file");

    AppPaths paths;
    paths.OutputDir = "/out";
    paths.ProjectsDir = "/projects";
    paths.InstrumentsDir = "/sounds";
    // SettingsText builds the settings text from paths and keeps the [Mine] section given to it.
    const std::string settings = SettingsText(paths, "[Mine]\nx=1\n");
    test::WriteText(dir / "Brevik.ini", settings);
    AppPaths file;
    file.SettingsFile = dir / "Brevik.ini";
    AppPaths memory;
    const std::vector<std::uint8_t> settingsBytes(settings.begin(), settings.end());
    MemorySource source(settingsBytes, "Brevik.ini");
    const SettingsRead a = ReadSettings(file);
    // One read takes the file named by SettingsFile; the other reads the bytes into memory. The
    // SettingsRead flags tell which folders were found.
    const SettingsRead b = ReadSettings(source, memory);
    EXPECT_TRUE(a.OutputDir && b.OutputDir && a.ProjectsDir && b.ProjectsDir);
    EXPECT_EQ(memory.ProjectsDir, "/projects");
    EXPECT_EQ(file.InstrumentsDir, memory.InstrumentsDir);
    EXPECT_NE(settings.find("[Mine]"), std::string::npos);  // other sections stay
}

}  // namespace
}  // namespace brevik

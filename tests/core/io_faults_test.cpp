// The core's readers and writers against a file system that lets them down: a target on a
// full device, a target that may not be written, a target that is one of the inputs (by its
// own name or through a symbolic link), and an input that is a FIFO, that fails to read, or
// that is a folder. Every reader and writer is crossed with the faults that can reach it, and
// the table says what each must do: fail naming the file, with every file as it was and
// nothing new beside them; or read a FIFO once and make from it what the plain file gives.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/audio/sample_code.h"
#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_export.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/vastbank.h"
#include "core/io/atomic_file.h"
#include "core/io/byte_source.h"
#include "core/io/ini_file.h"
#include "core/project/image_extraction.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif

namespace brevik {
namespace {

namespace fs = std::filesystem;

using test::Le16;
using test::Le32;
using test::ReadBytes;
using test::TempDir;

// What a reader or writer gave: its result, the slots it left silent because their sound
// could not be read (it goes on without them), what it says of its input beyond that, and
// what it made: the bytes it wrote, or read.
struct Outcome {
    Status status;
    std::vector<std::string> passedOver;
    std::string notes;
    std::vector<std::uint8_t> made;
};

// One of the core's readers or writers, as the table drives it.
struct Writer {
    const char* name;
    // Makes its inputs in the folder. The first is the one an input fault replaces.
    std::function<std::vector<std::string>(const TempDir&)> makeInputs;
    // Its target in the folder; empty for a reader.
    std::string target;
    std::function<Outcome(const std::vector<std::string>& inputs, const std::string& target)> run;
    // Checks what it made from its inputs; firstRead is false when the first input was left
    // out. Empty for a writer the table never lets succeed.
    std::function<void(const Outcome&, bool firstRead)> expectMade;
};

// The bytes of the file a writer wrote, once it says it worked. Only a regular file is read
// back: a device such as /dev/full reads as zeros for ever.
std::vector<std::uint8_t> Made(const Status& status, const std::string& path) {
    std::error_code error;
    if (!status || !fs::is_regular_file(test::FsPath(path), error)) return {};
    return ReadBytes(path);
}

const SoundSlot& Slot(const char* key) {
    return SlotTable[static_cast<std::size_t>(FindSlot(key))];
}

// Words of the slot's range that are not silence.
std::size_t SoundWords(const std::vector<std::uint8_t>& image, const SoundSlot& s) {
    std::size_t n = 0;
    for (std::uint32_t w = s.FirstWord; w < s.EndWord; ++w) n += Le16(image, 2 * w) != 0;
    return n;
}

std::vector<std::uint8_t> Quarter(const std::vector<std::uint8_t>& b, std::size_t quarter) {
    const auto from = static_cast<std::ptrdiff_t>(quarter * ImageBytes);
    return {b.begin() + from, b.begin() + from + static_cast<std::ptrdiff_t>(ImageBytes)};
}

// The image to WAV conversion's input: 100 bytes, so 28 words after the 22 it skips.
const std::vector<std::uint8_t>& ShortImage() {
    static const std::vector<std::uint8_t> image = test::PatternImage(4, 100);
    return image;
}

// A sound for BD1 that is longer than the slot and clips at sample 7.
test::WavFixture LoudLongSound() {
    test::WavFixture loud;
    loud.samples.assign(5000, 1000);
    loud.samples[7] = 32767;
    return loud;
}

// An image with a sound in SD1 only: five words, a silent one among them.
std::vector<std::uint8_t> ImageWithSnare() {
    std::vector<std::uint8_t> image(ImageBytes, 0);
    const std::uint16_t words[] = {2688, 0, 640, 4095, 2047};
    for (std::size_t k = 0; k < 5; ++k) {
        const std::size_t at = 2 * (Slot("SD1").FirstWord + k);
        image[at] = static_cast<std::uint8_t>(words[k] & 0xFF);
        image[at + 1] = static_cast<std::uint8_t>(words[k] >> 8);
    }
    return image;
}

const Writer kBuild{
    "Build",
    [](const TempDir& dir) {
        test::WriteRampWav(dir / "kick.wav", 100);
        test::WriteRampWav(dir / "snare.wav", 50);
        return std::vector<std::string>{dir / "kick.wav", dir / "snare.wav"};
    },
    "out.bin",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        SlotTexts texts;
        texts[static_cast<std::size_t>(FindSlot("BD2"))] = inputs[0];
        texts[static_cast<std::size_t>(FindSlot("SD1"))] = inputs[1];
        r.status = BuildEpromImage(target, texts, "/nonexistent/", [&](int s, const std::string&) {
            r.passedOver.emplace_back(KeyOfSlot(s));
        });
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool firstRead) {
        ASSERT_EQ(r.made.size(), 524288u);
        EXPECT_EQ(SoundWords(r.made, Slot("BD2")), firstRead ? 100u : 0u);
        EXPECT_EQ(SoundWords(r.made, Slot("SD1")), 50u);
        EXPECT_EQ(r.passedOver,
                  firstRead ? std::vector<std::string>{} : std::vector<std::string>{"BD2"});
    },
};

// Bank 2 is the first input; banks 1, 3 and 4 are the second.
const Writer kVastbank{
    "Vastbank",
    [](const TempDir& dir) {
        test::WriteBytes(dir / "b.bin", test::PatternImage(2));
        test::WriteBytes(dir / "a.bin", test::PatternImage(1));
        return std::vector<std::string>{dir / "b.bin", dir / "a.bin"};
    },
    "vast.bin",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        r.status =
            BuildVastbankImage(target, {inputs[1], inputs[0], inputs[1], inputs[1]}, nullptr);
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool) {
        ASSERT_EQ(r.made.size(), 2097152u);
        for (std::size_t bank = 0; bank < 4; ++bank) {
            const auto seed = static_cast<std::uint8_t>(bank == 1 ? 2 : 1);
            EXPECT_EQ(Quarter(r.made, bank), test::PatternImage(seed)) << bank;
        }
    },
};

const Writer kImageToWav{
    "ImageToWav",
    [](const TempDir& dir) {
        test::WriteBytes(dir / "kit.bin", ShortImage());
        return std::vector<std::string>{dir / "kit.bin"};
    },
    "kit.wav",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        // The WAV file named after the image is the desktop's conversion; any other target is
        // named by the caller.
        r.status = target == WavPathForImage(inputs[0]) ? ConvertImageToWav(inputs[0])
                                                        : ConvertImageToWavFile(inputs[0], target);
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool) {
        ASSERT_EQ(r.made.size(), 44u + 56u);
        EXPECT_EQ(Le16(r.made, 44),
                  static_cast<std::uint16_t>(OffsetToPcm(CodeToOffset(Le16(ShortImage(), 44)))));
    },
};

const Writer kUlaw{
    "Ulaw",
    [](const TempDir& dir) {
        test::WriteBytes(dir / "raw.bin", {0x80, 0x00, 0xFF});
        return std::vector<std::string>{dir / "raw.bin"};
    },
    "raw.wav",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        r.status = ConvertUlawFile(inputs[0], target, 24000);
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool) {
        ASSERT_EQ(r.made.size(), 50u);
        EXPECT_EQ(Le32(r.made, 40), 6u);
        EXPECT_EQ(Le16(r.made, 44), 0x0042);
        EXPECT_EQ(Le16(r.made, 46), 0xFFBE);
        EXPECT_EQ(Le16(r.made, 48), 0x7DBE);
    },
};

// The slot overview's reader and its preview: BD1's sound as the machine plays it, written as
// a WAV file that must never replace the sound.
const Writer kHeardSound{
    "HeardSound",
    [](const TempDir& dir) {
        test::WriteWav(dir / "loud.wav", LoudLongSound());
        return std::vector<std::string>{dir / "loud.wav"};
    },
    "heard.wav",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        const SlotReport report = AnalyzeSlot(Slot("BD1"), inputs[0], "");
        if (report.missing) r.passedOver.emplace_back("BD1");
        for (const std::string& mark : ReportMarks(report)) {
            r.notes += (r.notes.empty() ? "" : ", ") + mark;
        }
        r.status = WriteMonoWav(target, {inputs[0]}, kSlotSampleRate, report.heard);
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool firstRead) {
        if (!firstRead) {
            EXPECT_EQ(r.notes, "missing file");
            EXPECT_EQ(r.passedOver, std::vector<std::string>{"BD1"});
            EXPECT_EQ(r.made.size(), 44u);  // nothing is heard
            return;
        }
        EXPECT_EQ(r.notes, "longer than the slot, clipping");
        ASSERT_EQ(r.made.size(), 44u + 2 * 4096u);  // the whole slot is taken
        EXPECT_EQ(static_cast<std::int16_t>(Le16(r.made, 44)),
                  OffsetToPcm(CodeToOffset(EncodeSample(1000))));
    },
};

#ifdef BREVIK_HAS_PREPARE
const Writer kPrepare{
    "Prepare",
    [](const TempDir& dir) {
        test::WriteRampWav(dir / "s.wav", 1000);
        return std::vector<std::string>{dir / "s.wav"};
    },
    "prepared.wav",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        r.status = PrepareSound(inputs[0], target, {});
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool) {
        // Already at 31250 Hz: as many samples come out as went in.
        EXPECT_EQ(r.made.size(), 44u + 2 * 1000u);
    },
};
#endif

const Writer kExport{
    "Export",
    [](const TempDir& dir) {
        test::WriteBytes(dir / "kit.bin", test::PatternImage(5));
        return std::vector<std::string>{dir / "kit.bin"};
    },
    "kit.hex",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        r.status = ExportImageFile(inputs[0], ExportFormat::IntelHex, target);
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool) {
        const std::string hex = IntelHexText(test::PatternImage(5));
        EXPECT_EQ(r.made, std::vector<std::uint8_t>(hex.begin(), hex.end()));
    },
};

// Extraction writes a folder of files, replacing those there (force): its target is the first
// of them, the sound of SD1, in the folder x. A device or an input cannot stand in for a
// folder, so only a read-only target and the input faults reach it.
const Writer kExtract{
    "Extract",
    [](const TempDir& dir) {
        test::MakeFolder(dir / "x");
        test::WriteBytes(dir / "kit.bin", ImageWithSnare());
        return std::vector<std::string>{dir / "kit.bin"};
    },
    "x/SD1.wav",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        const std::string folder = test::FsPath(target).parent_path().string();
        r.status = ExtractImageFile(inputs[0], folder, {0, true}).status();
        if (!r.status) return r;
        for (const std::string& name : test::Entries(folder)) {
            r.notes += (r.notes.empty() ? "" : ", ") + name;
            const auto bytes = ReadBytes(folder + test::Native("/" + name));
            r.made.insert(r.made.end(), bytes.begin(), bytes.end());
        }
        return r;
    },
    [](const Outcome& r, bool) {
        EXPECT_EQ(r.notes, "SD1.wav, kit.ini");
        ASSERT_GE(r.made.size(), 44u);
        EXPECT_EQ(Le32(r.made, 40), 10u);  // five samples
    },
};

// A project opened and saved under another name.
const Writer kProject{
    "Project",
    [](const TempDir& dir) {
        SlotTexts texts;
        texts[static_cast<std::size_t>(FindSlot("BD1"))] = "kick.wav";
        SaveProjectFile(dir / "kit.ini", texts, "");
        return std::vector<std::string>{dir / "kit.ini"};
    },
    "saved.ini",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        SlotTexts texts;
        r.status = LoadProjectFile(inputs[0], texts);
        if (!r.status) return r;
        try {
            SaveProjectFile(target, texts, "");
        } catch (const IniWriteError& e) {
            r.status = Failure(e.what());
        }
        r.made = Made(r.status, target);
        return r;
    },
    [](const Outcome& r, bool) {
        const std::string text(r.made.begin(), r.made.end());
        EXPECT_NE(text.find("[WAV_FILES]\nBD1=kick.wav\n"), std::string::npos) << text;
    },
};

const Writer kIniSave{
    "IniSave",
    [](const TempDir&) { return std::vector<std::string>{}; },
    "settings.ini",
    [](const std::vector<std::string>&, const std::string& target) {
        Outcome r;
        IniFile ini;
        ini.Write("S", "k", "v");
        try {
            ini.Save(target);
        } catch (const IniWriteError& e) {
            r.status = Failure(e.what());
        }
        return r;
    },
    nullptr,
};

// The writer under every other. Its refusal of a target that is one of its inputs, by every
// spelling and link, has a test of its own (atomic_file_test.cpp).
const Writer kAtomicFile{
    "AtomicFile",
    [](const TempDir&) { return std::vector<std::string>{}; },
    "out.bin",
    [](const std::vector<std::string>& inputs, const std::string& target) {
        Outcome r;
        r.status = WriteFileAtomically(target, "data", inputs);
        return r;
    },
    nullptr,
};

std::vector<std::string> PlainInput(const TempDir& dir) {
    test::WriteBytes(dir / "in.bin", test::PatternImage(6, 1000));
    return {dir / "in.bin"};
}

void ExpectPlainInput(const Outcome& r, bool) {
    EXPECT_EQ(r.made, test::PatternImage(6, 1000));
}

// The input read byte by byte, as a reader that takes small pieces reads: a short read is
// the end only when no failure came with it.
const Writer kInputStream{
    "InputStream",
    PlainInput,
    "",
    [](const std::vector<std::string>& inputs, const std::string&) {
        Outcome r;
        FileSource f;
        if (r.status = f.Open(inputs[0]); !r.status) return r;
        std::uint8_t byte = 0;
        for (;;) {
            const Result<std::size_t> got = f.Read(&byte, 1);
            if (!got) {
                r.status = got.status();
                break;
            }
            if (*got == 0) break;
            r.made.push_back(byte);
        }
        return r;
    },
    ExpectPlainInput,
};

const Writer kInputReadRest{
    "InputReadRest",
    PlainInput,
    "",
    [](const std::vector<std::string>& inputs, const std::string&) {
        Outcome r;
        FileSource f;
        if (r.status = f.Open(inputs[0]); r.status) r.status = ReadRest(f, r.made);
        return r;
    },
    ExpectPlainInput,
};

// The header check behind Browse and `check`: the first 44 bytes, with what they say.
const Writer kSoundHeader{
    "SoundHeader",
    PlainInput,
    "",
    [](const std::vector<std::string>& inputs, const std::string&) {
        Outcome r;
        const SoundHeaderCheck check = CheckSoundHeader(inputs[0], 65536);
        if (!check.opened) {
            r.status = Failure(check.error);
            return r;
        }
        r.made = {static_cast<std::uint8_t>(check.header.riffSize & 0xFF),
                  static_cast<std::uint8_t>(check.header.dataSize & 0xFF)};
        return r;
    },
    [](const Outcome& r, bool) {
        // Bytes 4 and 40 of the plain input, as the header's low bytes.
        const auto input = test::PatternImage(6, 1000);
        EXPECT_EQ(r.made, (std::vector<std::uint8_t>{input[4], input[40]}));
    },
};

enum class Fault {
    FullDevice,          // the target is /dev/full
    ReadOnlyTarget,      // the target exists and may not be written
    TargetIsTheInput,    // the target is the first input, by its own name
    TargetLinksToInput,  // the target is a symbolic link to the first input
    FifoInput,           // the first input is a FIFO, fed the file's bytes once
    UnreadableInput,     // the first input is /proc/self/mem, whose first read fails
    FolderInput,         // the first input is a folder
};

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::FullDevice:
            return "ToFullDevice";
        case Fault::ReadOnlyTarget:
            return "ToReadOnlyTarget";
        case Fault::TargetIsTheInput:
            return "OverItsInput";
        case Fault::TargetLinksToInput:
            return "OverItsInputThroughALink";
        case Fault::FifoInput:
            return "FromAFifo";
        case Fault::UnreadableInput:
            return "FromAnUnreadableInput";
        case Fault::FolderInput:
            return "FromAFolder";
    }
    return "";
}

enum class Must {
    // Fails with a text holding every one of `said`; every file keeps its bytes and nothing
    // new is in the folder (no temporary file, nothing at the target).
    Fail,
    // Fail, and the text says the target is the same file as the input.
    BeRefused,
    // Works, reading the FIFO once, and makes what the plain file makes.
    ReadItOnce,
    // Works, leaving the input's slot silent and saying so, exactly as for a missing file.
    PassItOver,
    // Works: a project saved over the one it came from updates it, and a link stays a link.
    UpdateInPlace,
};

// "@target" and "@input" in a text stand for the target and the first input.
constexpr char kTarget[] = "@target";
constexpr char kInput[] = "@input";

struct Case {
    const Writer* writer;
    Fault fault;
    Must must;
    std::vector<std::string> said;
};

std::string CaseName(const Case& c) {
    return std::string(c.writer->name) + FaultName(c.fault);
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << CaseName(c);
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // A target that may not be written: the old file stays as it was.
        {&kBuild, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kVastbank, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kImageToWav, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kUlaw, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kHeardSound, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kExport, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kExtract, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kProject, Fault::ReadOnlyTarget, Must::Fail, {"Unable to write to @target"}},
        {&kIniSave, Fault::ReadOnlyTarget, Must::Fail, {"Unable to write to @target"}},
        {&kAtomicFile, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},

        // The target is one of the inputs: refused before anything is written. A project is
        // the exception: saving it over itself is how it is updated.
        {&kBuild, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kVastbank, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kImageToWav, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kUlaw, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kHeardSound, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kExport, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kProject, Fault::TargetIsTheInput, Must::UpdateInPlace, {}},

        // An input that is a folder is named as one; a slot sound is left out like a missing
        // file, and the rest of the image is built.
        {&kBuild, Fault::FolderInput, Must::PassItOver, {}},
        {&kVastbank, Fault::FolderInput, Must::Fail, {"Could not open @input", "folder"}},
        {&kImageToWav, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kUlaw, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kHeardSound, Fault::FolderInput, Must::PassItOver, {}},
        {&kExport, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kExtract, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kProject, Fault::FolderInput, Must::Fail, {"it is a folder"}},
        {&kInputStream, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kSoundHeader, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kInputReadRest, Fault::FolderInput, Must::Fail, {kInput, "folder"}},

#ifndef _WIN32
        // /dev/full takes no byte: the failure names it, and it stays a device. Windows has
        // no such device.
        {&kBuild, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kVastbank, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kImageToWav, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kUlaw, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kHeardSound, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kExport, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kIniSave, Fault::FullDevice, Must::Fail, {"Unable to write to @target"}},
        {&kAtomicFile, Fault::FullDevice, Must::Fail, {"Could not write @target"}},

        // The target leads to an input through a symbolic link: refused all the same, naming
        // both; the link stays. WebAssembly's emulation of the host's files gives a link no
        // identity of its own; its build leaves these out.
        {&kBuild, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kVastbank, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kImageToWav, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kUlaw, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kHeardSound, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kExport, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kProject, Fault::TargetLinksToInput, Must::UpdateInPlace, {}},

        // A FIFO's bytes come once: every reader takes what it needs from one opening. Not
        // under WebAssembly, which has no FIFOs.
        {&kBuild, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kVastbank, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kImageToWav, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kUlaw, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kHeardSound, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kExport, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kExtract, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kProject, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kInputStream, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kSoundHeader, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kInputReadRest, Fault::FifoInput, Must::ReadItOnce, {}},
#endif

#ifdef __linux__
        // A read that fails is never the end of the file. The converters that trust a regular
        // file's size (u-law, image to WAV, export, extract) never read this one: the kernel
        // gives its size as 0.
        {&kBuild, Fault::UnreadableInput, Must::PassItOver, {}},
        {&kVastbank, Fault::UnreadableInput, Must::Fail, {"Could not read @input"}},
        {&kHeardSound, Fault::UnreadableInput, Must::PassItOver, {}},
        {&kProject, Fault::UnreadableInput, Must::Fail, {"Input/output error"}},
        {&kInputStream, Fault::UnreadableInput, Must::Fail, {"Could not read @input: "}},
        {&kSoundHeader, Fault::UnreadableInput, Must::Fail, {"Could not read @input: "}},
        {&kInputReadRest, Fault::UnreadableInput, Must::Fail, {"Could not read @input: "}},
#endif

#ifdef BREVIK_HAS_PREPARE
        // Preparing reads through libsndfile, which Linux builds alone have; a FIFO is read
        // as a stream there too.
        {&kPrepare, Fault::ReadOnlyTarget, Must::Fail, {kTarget}},
        {&kPrepare, Fault::TargetIsTheInput, Must::BeRefused, {kTarget}},
        {&kPrepare, Fault::FolderInput, Must::Fail, {kInput, "folder"}},
        {&kPrepare, Fault::FullDevice, Must::Fail, {"Could not write @target"}},
        {&kPrepare, Fault::TargetLinksToInput, Must::BeRefused, {kTarget}},
        {&kPrepare, Fault::FifoInput, Must::ReadItOnce, {}},
        {&kPrepare, Fault::UnreadableInput, Must::Fail, {kInput}},
#endif
    };
    return cases;
}

std::string Expand(std::string text, const std::string& target, const std::string& input) {
    for (const auto& [mark, path] :
         {std::pair{std::string(kTarget), target}, std::pair{std::string(kInput), input}}) {
        std::size_t at = text.find(mark);
        while (at != std::string::npos) {
            text.replace(at, mark.size(), path);
            at = text.find(mark, at + path.size());
        }
    }
    return text;
}

// Every entry below the folder, by its path relative to it, with the bytes of each regular
// file: to see that nothing was changed, added or left behind.
using Files = std::map<std::string, std::optional<std::vector<std::uint8_t>>>;

Files FilesIn(const TempDir& dir) {
    Files files;
    const fs::path root = test::FsPath(dir.path());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        // A link to a file counts with its file's bytes; a FIFO or folder by its name alone.
        if (entry.is_regular_file()) {
            files[name] = ReadBytes(entry.path().string());
        } else {
            files[name] = std::nullopt;
        }
    }
    return files;
}

// Removes what a run added to the folder.
void RemoveAdded(const TempDir& dir, const Files& before) {
    for (const auto& [name, bytes] : FilesIn(dir)) {
        if (!before.count(name)) fs::remove_all(test::FsPath(dir.path()) / name);
    }
}

// The names of the entries added, removed or changed between two looks at a folder.
std::string Changes(const Files& before, const Files& after) {
    std::string changes;
    for (const auto& [name, bytes] : before) {
        if (!after.count(name)) {
            changes += "removed " + name + "\n";
        } else if (after.at(name) != bytes) {
            changes += "changed " + name + "\n";
        }
    }
    for (const auto& [name, bytes] : after) {
        if (!before.count(name)) changes += "added " + name + "\n";
    }
    return changes;
}

void ExpectNoTemporaryFile(const Files& files) {
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(fs::path(name).filename().string().rfind(".brevik-", 0), std::string::npos)
            << "temporary file left: " << name;
    }
}

#ifndef _WIN32
// A FIFO in place of a file, fed the file's bytes by a thread once a reader opens it. The
// bytes come once: a reader that opens it a second time waits for a writer that never comes.
class FifoFeed {
  public:
    FifoFeed(std::string path, std::vector<std::uint8_t> bytes)
        : path_(std::move(path)), bytes_(std::move(bytes)) {
        ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("no FIFO at " + path_);
        feeder_ = std::thread([this] { Feed(); });
    }
    ~FifoFeed() {
        // A feeder still waiting for its reader gets one that goes away at once.
        while (!fed_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fd >= 0) ::close(fd);
        }
        feeder_.join();
    }
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

    // Runs a job that reads the FIFO. One that has not ended after 20 seconds waits on a second
    // opening: it is given writers that close at once until it ends, and inTime is false.
    Outcome Serve(const std::function<Outcome()>& job, bool& inTime) const {
        auto result = std::async(std::launch::async, job);
        inTime = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        return result.get();
    }

  private:
    void Feed() {
        const int fd = ::open(path_.c_str(), O_WRONLY);
        if (fd >= 0) {
            for (std::size_t at = 0; at < bytes_.size();) {
                const ssize_t n = ::write(fd, bytes_.data() + at, bytes_.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        fed_ = true;
    }

    std::string path_;
    std::vector<std::uint8_t> bytes_;
    std::atomic<bool> fed_{false};
    std::thread feeder_;
};
#endif

class IoFault : public ::testing::TestWithParam<Case> {};

TEST_P(IoFault, EndsAsTheTableSays) {
    const Case& c = GetParam();
    const Writer& w = *c.writer;
    TempDir dir;
    std::vector<std::string> inputs = w.makeInputs(dir);
    std::string target = w.target.empty() ? "" : dir / w.target;

    // What the plain file makes, or a missing one: what the faulty input must make too.
    std::optional<Outcome> reference;
    if (c.must == Must::ReadItOnce || c.must == Must::PassItOver) {
        const Files before = FilesIn(dir);
        std::vector<std::string> plain = inputs;
        if (c.must == Must::PassItOver) plain[0] = dir / "missing.wav";
        reference = w.run(plain, target);
        ASSERT_TRUE(reference->status) << reference->status.error();
        w.expectMade(*reference, c.must == Must::ReadItOnce);
        RemoveAdded(dir, before);
    }

    std::optional<test::Immutable> locked;
#ifndef _WIN32
    std::optional<FifoFeed> fifo;
#endif
    switch (c.fault) {
        case Fault::FullDevice:
            target = "/dev/full";
            break;
        case Fault::ReadOnlyTarget:
            test::WriteBytes(target, {'o', 'l', 'd'});
            locked.emplace(target);
            if (!locked->ok()) GTEST_SKIP() << "no file can be made read-only here";
            break;
        case Fault::TargetIsTheInput:
            target = inputs[0];
            break;
        case Fault::TargetLinksToInput:
#ifndef _WIN32
            target = dir / "link";
            ASSERT_EQ(::symlink(fs::path(inputs[0]).filename().c_str(), target.c_str()), 0);
#endif
            break;
        case Fault::FifoInput: {
#ifndef _WIN32
            const std::vector<std::uint8_t> bytes = ReadBytes(inputs[0]);
            std::remove(inputs[0].c_str());
            fifo.emplace(inputs[0], bytes);
#endif
            break;
        }
        case Fault::UnreadableInput:
            inputs[0] = "/proc/self/mem";
            break;
        case Fault::FolderInput:
            std::remove(inputs[0].c_str());
            test::MakeFolder(inputs[0]);
            break;
    }

    const std::string input = inputs.empty() ? "" : inputs[0];
    const Files before = FilesIn(dir);
    bool inTime = true;
    Outcome run;
#ifndef _WIN32
    if (fifo) {
        run = fifo->Serve([&] { return w.run(inputs, target); }, inTime);
    } else {
        run = w.run(inputs, target);
    }
#else
    run = w.run(inputs, target);
#endif
    const Files after = FilesIn(dir);

    // Whatever happened, the files that were there keep their bytes, and no temporary file is
    // left.
    for (const auto& [name, bytes] : before) {
        EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " was changed";
    }
    ExpectNoTemporaryFile(after);
#ifndef _WIN32
    if (c.fault == Fault::FullDevice) {
        struct stat st {};
        ASSERT_EQ(::stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full is no longer the device";
    }
    if (c.fault == Fault::TargetLinksToInput) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target))) << "the link was replaced";
    }
#endif

    switch (c.must) {
        case Must::Fail:
        case Must::BeRefused: {
            ASSERT_FALSE(run.status) << "it worked";
            const std::string& error = run.status.error();
            for (const std::string& text : c.said) {
                const std::string part = Expand(text, target, input);
                EXPECT_NE(error.find(part), std::string::npos)
                    << "no \"" << part << "\" in: " << error;
            }
            if (c.must == Must::BeRefused) {
                EXPECT_NE(error.find("same file"), std::string::npos) << error;
                EXPECT_NE(error.find(input), std::string::npos) << error;
            }
            EXPECT_EQ(Changes(before, after), "");
            break;
        }
        case Must::ReadItOnce:
        case Must::PassItOver:
            EXPECT_TRUE(inTime) << "the FIFO was opened more than once";
            ASSERT_TRUE(run.status) << run.status.error();
            w.expectMade(run, c.must == Must::ReadItOnce);
            EXPECT_EQ(run.passedOver, reference->passedOver);
            EXPECT_EQ(run.notes, reference->notes);
            EXPECT_EQ(run.made, reference->made);
            break;
        case Must::UpdateInPlace:
            ASSERT_TRUE(run.status) << run.status.error();
            w.expectMade(run, true);
            EXPECT_EQ(Changes(before, after), "");  // the same file, the same bytes
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, IoFault, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return CaseName(param.param);
                         });

}  // namespace
}  // namespace brevik

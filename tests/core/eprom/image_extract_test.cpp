#include "core/eprom/image_extract.h"
#include "core/project/image_extraction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "core/audio/code_inverse.h"
#include "core/audio/sample_code.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_info.h"
#include "core/io/folder_write.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;

void PutWord(std::vector<std::uint8_t>& image, std::size_t index, std::uint16_t word) {
    image[2 * index] = static_cast<std::uint8_t>(word & 0xFF);
    image[2 * index + 1] = static_cast<std::uint8_t>(word >> 8);
}

std::vector<std::uint8_t> BuildFromProject(const TempDir& dir, const std::string& project,
                                           const std::string& name) {
    SlotTexts texts;
    EXPECT_TRUE(LoadProjectFile(project, texts)) << project;
    // Built as the project says, as brevik-cli build does.
    const Result<SampleEncoding> encoding = LoadProjectEncoding(project);
    EXPECT_TRUE(encoding) << encoding.error();
    ImageBuildOptions options;
    options.encode.encoding = encoding ? *encoding : kDefaultEncoding;
    const std::string image = dir / name;
    EXPECT_TRUE(BuildEpromImage(
        image, texts, "/nonexistent/",
        [](int s, const std::string& why) { ADD_FAILURE() << KeyOfSlot(s) << ": " << why; }, {},
        options));
    return ReadBytes(image);
}

// An image built by Brevik from random sounds: each slot full, empty or of a random length
// (odd byte counts among them), with random samples.
enum class Fill { Full, SomeEmpty, OddLengths };

std::vector<std::uint8_t> RandomBuiltImage(const TempDir& dir, unsigned seed, Fill fill,
                                           const std::string& name,
                                           SampleEncoding encoding = kDefaultEncoding) {
    std::mt19937 random(seed);
    SlotTexts texts;
    for (int i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(i)];
        const std::uint32_t capacity = slot.CapacityBytes / 2;
        std::uint32_t n = capacity;
        if (fill == Fill::SomeEmpty && i % 3 == 1) continue;
        if (fill != Fill::Full) n = static_cast<std::uint32_t>(random() % (capacity + 50));
        test::WavFixture wav;
        for (std::uint32_t k = 0; k < n; ++k) {
            wav.samples.push_back(static_cast<std::int16_t>(random() & 0xFFFF));
        }
        if (fill == Fill::OddLengths && i % 2 == 0) wav.trailing = {0x7F};  // a last odd byte
        const std::string path = dir / (name + "-" + std::string(slot.Key) + ".wav");
        test::WriteWav(path, wav);
        texts[static_cast<std::size_t>(i)] = path;
    }
    const std::string image = dir / (name + ".bin");
    ImageBuildOptions options;
    options.encode.encoding = encoding;
    EXPECT_TRUE(BuildEpromImage(image, texts, "/nonexistent/", nullptr, {}, options));
    return ReadBytes(image);
}

TEST(ImageExtract, ImagesBuiltByBrevikRebuildByteForByte) {
    const struct {
        const char* name;
        Fill fill;
        unsigned seed;
        SampleEncoding encoding = SampleEncoding::Original;
    } cases[] = {{"full", Fill::Full, 1},
                 {"someempty", Fill::SomeEmpty, 2},
                 {"odd", Fill::OddLengths, 3},
                 {"odd2", Fill::OddLengths, 4},
                 {"nearest", Fill::Full, 5, SampleEncoding::Nearest},
                 {"nearestodd", Fill::OddLengths, 6, SampleEncoding::Nearest}};
    for (const auto& c : cases) {
        TempDir dir;
        const auto original = RandomBuiltImage(dir, c.seed, c.fill, c.name, c.encoding);
        const Result<std::vector<ExtractedBank>> r =
            ExtractImageFile(dir / (std::string(c.name) + ".bin"), dir / "edit", {});
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(r->size(), 1u);
        EXPECT_EQ((*r)[0].projectPath, dir / ("edit/" + std::string(c.name) + ".ini"));
        for (std::uint32_t n : (*r)[0].approximated) EXPECT_EQ(n, 0u) << c.name;
        EXPECT_EQ((*r)[0].foreignHeaderWords, 0u);
        // The project says which encoder gives the image back.
        EXPECT_EQ((*r)[0].encoding, c.encoding) << c.name;
        EXPECT_NE(test::ReadText((*r)[0].projectPath)
                      .find("[BUILD]\nEncoding=" + std::string(EncodingName(c.encoding)) + "\n"),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(BuildFromProject(dir, (*r)[0].projectPath, "rebuilt.bin"), original) << c.name;
    }
}

TEST(ImageExtract, SlotSoundsAreTrimmedPlainWavFilesAndSilentSlotsStayEmpty) {
    TempDir dir;
    std::vector<std::uint8_t> image(ImageBytes, 0);
    const SoundSlot& sd1 = SlotTable[static_cast<std::size_t>(FindSlot("SD1"))];
    // Five words, a silent one among them, then silence to the slot's end.
    const std::uint16_t words[] = {2688, 0, 640, 4095, 2047};
    for (std::size_t k = 0; k < 5; ++k) PutWord(image, sd1.FirstWord + k, words[k]);
    test::WriteBytes(dir / "kit.bin", image);

    const Result<std::vector<ExtractedBank>> r = ExtractImageFile(dir / "kit.bin", dir / "out", {});
    ASSERT_TRUE(r) << r.error();
    const auto wav = ReadBytes(dir / "out/SD1.wav");
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(test::Le32(wav, 24), 31250u);
    EXPECT_EQ(test::Le16(wav, 22), 1u);   // mono
    EXPECT_EQ(test::Le16(wav, 34), 16u);  // bits
    EXPECT_EQ(test::Le32(wav, 40), 10u);
    for (std::size_t k = 0; k < 5; ++k) {
        const auto pcm = static_cast<std::int16_t>(test::Le16(wav, 44 + 2 * k));
        EXPECT_EQ(OffsetToCode(PcmToOffset(pcm)), words[k]) << k;
    }
    // Only the slot with a sound has a file; the project names it, absolute, and leaves the
    // other 23 keys empty, in screen order.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"kit.bin", "out"}));
    std::string expected = "[WAV_FILES]\n";
    for (const SoundSlot& slot : SlotTable) {
        expected += std::string(slot.Key) + "=" +
                    (slot.Key == "SD1" ? dir / "out/SD1.wav" : std::string()) + "\n";
    }
    expected += "[BUILD]\nEncoding=original\n";
    EXPECT_EQ(test::ReadText(dir / "out/kit.ini"), expected);
}

TEST(ImageExtract, EveryWordTheEncoderWritesSurvivesExtractAndRebuild) {
    TempDir dir;
    std::vector<std::uint16_t> encoderWords;
    for (int w = 1; w < 65536; ++w) {
        if (IsEncoderCode(static_cast<std::uint16_t>(w)))
            encoderWords.push_back(static_cast<std::uint16_t>(w));
    }
    ASSERT_EQ(encoderWords.size(), 1256u);  // and silence
    std::vector<std::uint8_t> image(ImageBytes, 0);
    // Every word in every slot, in turn, so each slot's range holds a run of them.
    for (const SoundSlot& slot : SlotTable) {
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            PutWord(image, w, encoderWords[(w * 7) % encoderWords.size()]);
        }
    }
    test::WriteBytes(dir / "all.bin", image);
    const Result<std::vector<ExtractedBank>> r = ExtractImageFile(dir / "all.bin", dir / "out", {});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(BuildFromProject(dir, (*r)[0].projectPath, "rebuilt.bin"), image);
}

// An image already read is extracted as it was read, whatever its file holds by the time the
// user has answered the questions; the path still names the project and the image's own file.
TEST(ImageExtract, AnImageAlreadyReadIsExtractedAsItWasRead) {
    TempDir dir;
    TempDir built;
    const auto image = RandomBuiltImage(built, 11, Fill::SomeEmpty, "kit");
    test::WriteBytes(dir / "kit.bin", test::PatternImage(5));  // what the file holds by now

    const Result<std::vector<std::string>> targets =
        ExtractionTargets(dir / "kit.bin", image, dir / "out", {});
    ASSERT_TRUE(targets) << targets.error();
    const Result<std::vector<ExtractedBank>> r =
        ExtractImageFile(dir / "kit.bin", image, dir / "out", {});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(targets->back(), dir / "out/kit.ini");
    EXPECT_EQ(r->front().projectPath, dir / "out/kit.ini");
    EXPECT_EQ(test::Entries(dir / "out").size(), targets->size());
    EXPECT_EQ(BuildFromProject(dir, r->front().projectPath, "rebuilt.bin"), image);

    // Bytes of no image's size are refused, and nothing is written.
    EXPECT_FALSE(ExtractImageFile(dir / "kit.bin", std::vector<std::uint8_t>(1000), dir / "x", {}));
    EXPECT_FALSE(test::Exists(dir / "x"));
}

TEST(ImageExtract, ForeignWordsAreApproximatedCountedAndTheOnlyDifference) {
    TempDir dir;
    TempDir built;
    auto image = RandomBuiltImage(built, 7, Fill::Full, "kit");
    const SoundSlot& bd1 = SlotTable[static_cast<std::size_t>(FindSlot("BD1"))];
    const SoundSlot& chna = SlotTable[static_cast<std::size_t>(FindSlot("Chna"))];
    // Words the encoder never writes: below the lowest code, between the two halves, above
    // the top, and the top bit set.
    const std::vector<std::pair<std::size_t, std::uint16_t>> foreign = {
        {bd1.FirstWord + 3, 5},     {bd1.FirstWord + 100, 2100},  {bd1.FirstWord + 101, 641},
        {chna.FirstWord + 0, 5000}, {chna.FirstWord + 9, 0x8000}, {12, 0x1234}};
    for (auto [at, word] : foreign) PutWord(image, at, word);
    test::WriteBytes(dir / "foreign.bin", image);

    const Result<std::vector<ExtractedBank>> r =
        ExtractImageFile(dir / "foreign.bin", dir / "out", {});
    ASSERT_TRUE(r) << r.error();
    const ExtractedBank& bank = (*r)[0];
    for (int i = 0; i < SlotCount; ++i) {
        const std::string_view key = SlotTable[static_cast<std::size_t>(i)].Key;
        const std::uint32_t expected = key == "BD1" ? 3u : key == "Chna" ? 2u : 0u;
        EXPECT_EQ(bank.approximated[static_cast<std::size_t>(i)], expected) << key;
    }
    EXPECT_EQ(bank.foreignHeaderWords, 1u);

    const auto rebuilt = BuildFromProject(dir, bank.projectPath, "rebuilt.bin");
    ASSERT_EQ(rebuilt.size(), image.size());
    std::size_t differing = 0;
    for (std::size_t w = 0; w < ImageWords; ++w) {
        if (ImageWord(rebuilt, w) != ImageWord(image, w)) {
            ++differing;
            bool isForeign = false;
            for (auto [at, word] : foreign) isForeign |= at == w;
            EXPECT_TRUE(isForeign) << "word " << w;
        }
    }
    EXPECT_EQ(differing, foreign.size());
}

TEST(ImageExtract, A27C160GivesFourBanksOrTheOneAskedFor) {
    TempDir dir;
    std::vector<std::uint8_t> vastbank;
    std::vector<std::vector<std::uint8_t>> banks;
    for (unsigned b = 0; b < 4; ++b) {
        banks.push_back(RandomBuiltImage(dir, 20 + b, b % 2 ? Fill::SomeEmpty : Fill::OddLengths,
                                         "bank" + std::to_string(b)));
        vastbank.insert(vastbank.end(), banks.back().begin(), banks.back().end());
    }
    test::WriteBytes(dir / "vast.bin", vastbank);

    const Result<std::vector<ExtractedBank>> all =
        ExtractImageFile(dir / "vast.bin", dir / "all", {});
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 4u);
    for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ((*all)[static_cast<std::size_t>(b - 1)].projectPath,
                  dir / ("all/bank" + std::to_string(b) + "/vast.ini"));
        EXPECT_EQ(
            BuildFromProject(dir, (*all)[static_cast<std::size_t>(b - 1)].projectPath, "r.bin"),
            banks[static_cast<std::size_t>(b - 1)])
            << "bank " << b;
    }

    const Result<std::vector<ExtractedBank>> third =
        ExtractImageFile(dir / "vast.bin", dir / "one", {3, false});
    ASSERT_TRUE(third) << third.error();
    ASSERT_EQ(third->size(), 1u);
    EXPECT_EQ((*third)[0].bank, 3);
    EXPECT_EQ(test::Entries(dir / "one"), std::vector<std::string>{"bank3"});
    EXPECT_EQ(BuildFromProject(dir, (*third)[0].projectPath, "r3.bin"), banks[2]);
}

TEST(ImageExtract, RefusesWhatIsNotAnImageAndNeverWritesOverFilesUnasked) {
    TempDir dir;
    test::WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(1000, 1));
    test::WavFixture wav;
    wav.samples.assign((ImageBytes - 44) / 2, 100);  // a WAV file exactly the size of an image
    test::WriteWav(dir / "sound.bin", wav);
    test::WriteBytes(dir / "kit.bin", test::PatternImage(3));
    test::WriteBytes(dir / "vast.bin", std::vector<std::uint8_t>(k27C160Bytes, 0));

    const struct {
        std::string image;
        ExtractOptions options;
        std::string error;
    } refused[] = {
        {dir / "short.bin", {}, dir / "short.bin" + " is 1000 bytes"},
        {dir / "sound.bin", {}, dir / "sound.bin" + " is a WAV file, not an EPROM image"},
        {dir / "missing.bin", {}, "missing.bin"},
        {dir / "kit.bin", {2, false}, "has no banks"},
    };
    for (const auto& c : refused) {
        const Result<std::vector<ExtractedBank>> r =
            ExtractImageFile(c.image, dir / "out", c.options);
        EXPECT_FALSE(r.ok()) << c.image;
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    }
    EXPECT_FALSE(test::Exists(dir / "out"));

    // A file in the way: named, and nothing at all is written.
    ASSERT_TRUE(ExtractImageFile(dir / "kit.bin", dir / "out", {}).ok());
    const auto before = test::Entries(dir / "out");
    test::WriteText(dir / "out/kit.ini", "[mine]\nkeep=1\n");
    test::WriteText(dir / "out/HHCL.wav", "not a sound");
    const Result<std::vector<ExtractedBank>> again =
        ExtractImageFile(dir / "kit.bin", dir / "out", {});
    EXPECT_FALSE(again.ok());
    EXPECT_NE(again.error().find("exists already"), std::string::npos) << again.error();
    EXPECT_EQ(test::ReadText(dir / "out/HHCL.wav"), "not a sound");
    // With force, the sounds are replaced; a project's other sections stay.
    const Result<std::vector<ExtractedBank>> forced =
        ExtractImageFile(dir / "kit.bin", dir / "out", {0, true});
    ASSERT_TRUE(forced) << forced.error();
    EXPECT_EQ(test::Entries(dir / "out"), before);
    EXPECT_NE(test::ReadText(dir / "out/kit.ini").find("[mine]"), std::string::npos);
    EXPECT_NE(test::ReadText(dir / "out/HHCL.wav"), "not a sound");
}

// Everything below a folder, links not followed: each entry's relative name with its kind and
// contents (a link's target), so a test sees that nothing at all changed.
std::map<std::string, std::string> Tree(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), folder).string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            tree[name] = "link to " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            tree[name] = "folder";
        } else if (fs::is_regular_file(status)) {
            tree[name] = test::ReadText(it->path().string());
        } else {
            tree[name] = "special";
        }
    }
    return tree;
}

// An image whose 24 slots all hold sound: all 0xFF, as an erased chip reads.
std::vector<std::uint8_t> ErasedChip(std::size_t size = ImageBytes) {
    return std::vector<std::uint8_t>(size, 0xFF);
}

// Each case sets a folder up so that the extraction cannot be done as asked; it must fail
// with a message saying why, and leave everything (the image, the folder, the user's files
// next to it) exactly as it was.
TEST(ImageExtract, AFailureLeavesEverythingAsItWas) {
    const struct Case {
        const char* name;
        std::function<void(const TempDir&)> setUp;
        std::string image;   // below the test folder
        const char* folder;  // below the test folder
        ExtractOptions options;
        std::string error;
    } cases[] = {
        {"the image is named like its own project file",
         [](const TempDir& d) { test::WriteBytes(d / "kit.ini", ErasedChip()); },
         "kit.ini",
         "",
         {0, true},
         "same file as the input"},
        {"the image is named like one of the sounds",
         [](const TempDir& d) {
             test::MakeFolder(d / "out");
             test::WriteBytes(d / "out/Chna.wav", ErasedChip());
         },
         "out/Chna.wav",
         "out",
         {0, true},
         "same file as the input"},
        {"a bank folder is a file",
         [](const TempDir& d) {
             test::WriteBytes(d / "vast.bin", ErasedChip(k27C160Bytes));
             test::MakeFolder(d / "out");
             test::WriteText(d / "out/bank3", "mine");
         },
         "vast.bin",
         "out",
         {0, true},
         "bank3: a file stands there"},
        {"a line break in the folder's name",
         [](const TempDir& d) { test::WriteBytes(d / "kit.bin", ErasedChip()); },
         "kit.bin",
         "new\nBD1=x",
         {},
         "holds a line break"},
        {"a carriage return in the folder's name",
         [](const TempDir& d) { test::WriteBytes(d / "kit.bin", ErasedChip()); },
         "kit.bin",
         "new\rBD1=x",
         {},
         "holds a carriage return"},
        {"a parent of the folder is a file",
         [](const TempDir& d) {
             test::WriteBytes(d / "kit.bin", ErasedChip());
             test::WriteText(d / "plain", "mine");
         },
         "kit.bin",
         "plain/out",
         {},
         "is not a folder"},
#ifndef _WIN32
        {"the project file is a link to the image",
         [](const TempDir& d) {
             test::WriteBytes(d / "kit.bin", ErasedChip());
             test::MakeFolder(d / "out");
             fs::create_symlink("../kit.bin", test::FsPath(d / "out/kit.ini"));
         },
         "kit.bin",
         "out",
         {0, true},
         "same file as the input"},
        {"a bank folder is a link to another bank",
         [](const TempDir& d) {
             test::WriteBytes(d / "vast.bin", ErasedChip(k27C160Bytes));
             test::MakeFolder(d / "out");
             test::MakeFolder(d / "out/bank1");
             fs::create_symlink("bank1", test::FsPath(d / "out/bank2"));
         },
         "vast.bin",
         "out",
         {0, true},
         "bank2: it is a link"},
        {"a bank folder is a link outside",
         [](const TempDir& d) {
             test::WriteBytes(d / "vast.bin", ErasedChip(k27C160Bytes));
             test::MakeFolder(d / "user");
             test::MakeFolder(d / "out");
             fs::create_symlink("../user", test::FsPath(d / "out/bank4"));
         },
         "vast.bin",
         "out",
         {4, false},
         "bank4: it is a link"},
        {"a link that leads nowhere is in the way",
         [](const TempDir& d) {
             test::WriteBytes(d / "kit.bin", ErasedChip());
             test::MakeFolder(d / "user");
             test::MakeFolder(d / "out");
             fs::create_symlink("../user/nothere.wav", test::FsPath(d / "out/BD3.wav"));
         },
         "kit.bin",
         "out",
         {},
         "BD3.wav exists already"},
        {"a project name too long for the file system",
         [](const TempDir& d) { test::WriteBytes(d / std::string(255, 'k'), ErasedChip()); },
         std::string(255, 'k'),
         "out",
         {},
         std::strerror(ENAMETOOLONG)},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        const auto before = Tree(dir.path());
        const Result<std::vector<ExtractedBank>> r =
            ExtractImageFile(dir / c.image, dir / c.folder, c.options);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        EXPECT_EQ(Tree(dir.path()), before);
    }
}

// How the folder stands before a run: missing, empty, or holding the user's own files under
// some of the names the run writes.
enum class Start { NewFolder, EmptyFolder, UserFiles };

void SetUpStart(const TempDir& dir, Start start) {
    if (start == Start::NewFolder) return;
    test::MakeFolder(dir / "out");
    if (start == Start::UserFiles) {
        test::WriteText(dir / "out/a.ini", "[mine]\nkeep=1\n");
        test::WriteText(dir / "out/BD1.wav", "the user's kick");
        test::WriteText(dir / "out/Chna.wav", "the user's china");
    }
}

// Calls the probe's job once, at the step and count given, and never again (the job may run
// another extraction, which passes the same points).
class ProbeAt {
  public:
    ProbeAt(FolderWriteStep step, std::size_t count, std::function<Status()> job) {
        SetFolderWriteProbe([=, this](FolderWriteStep reached, std::size_t n) -> Status {
            if (fired_ || reached != step || n != count) return {};
            fired_ = true;
            return job();
        });
    }
    ~ProbeAt() { SetFolderWriteProbe(nullptr); }
    ProbeAt(const ProbeAt&) = delete;
    ProbeAt& operator=(const ProbeAt&) = delete;
    bool fired() const { return fired_; }

  private:
    bool fired_ = false;
};

// A tree with each file's contents as its size and a hash: short enough to show on a failure.
std::map<std::string, std::string> Summary(const std::map<std::string, std::string>& tree) {
    std::map<std::string, std::string> summary;
    for (const auto& [name, contents] : tree) {
        summary[name] = std::to_string(contents.size()) + " bytes, hash " +
                        std::to_string(std::hash<std::string>{}(contents));
    }
    return summary;
}

// The folder `out` of the test's folder, summed up; empty when there is none.
std::map<std::string, std::string> OutSummary(const TempDir& dir) {
    if (!test::Exists(dir / "out")) return {};
    return Summary(Tree(dir / "out"));
}

// Every name below a folder that is one of the hidden temporary entries of a writer.
std::vector<std::string> TemporaryEntries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& [name, contents] : Tree(folder)) {
        if (name.find(".brevik-") != std::string::npos) found.push_back(name);
    }
    return found;
}

// Another run into the same folder at a chosen point of this one, and a failure that comes
// late, when files are already in place. A run that fails takes back only what it put in
// place itself, by identity: a file another run has put there since stays, whatever its name.
// The folder must end as the listed runs, done one after the other from the same start,
// leave it.
TEST(ImageExtract, ARunTakesBackOnlyWhatItPutInPlace) {
#ifdef __EMSCRIPTEN__
    // The page writes no folders; WebAssembly's file system has no locks and no stable
    // identities for these runs to tell each other's files apart by.
    GTEST_SKIP() << "folder runs are told apart by locks and identities WebAssembly lacks";
#endif
    struct Run {
        const char* image;
        bool force;
    };
    const struct Case {
        const char* name;
        Start start;
        bool force;  // this run's
        FolderWriteStep step;
        std::size_t count;
        std::optional<Run> other;  // runs to its end at that point
        bool fails;                // this run fails at that point
        bool ok;
        std::vector<Run> endsAs;
    } cases[] = {
        {"another run replaces the files this one put in place, then one is in its way",
         Start::EmptyFolder,
         false,
         FolderWriteStep::Committed,
         3,
         Run{"b.bin", true},
         false,
         false,
         {{"b.bin", true}}},
        {"a late failure leaves the files another run put over this one's",
         Start::UserFiles,
         true,
         FolderWriteStep::Committed,
         25,
         Run{"b.bin", true},
         true,
         false,
         {{"b.bin", true}}},
        {"a late failure puts back every file it replaced",
         Start::UserFiles,
         true,
         FolderWriteStep::Committed,
         25,
         std::nullopt,
         true,
         false,
         {}},
        {"a late failure in a new folder leaves no folder",
         Start::NewFolder,
         false,
         FolderWriteStep::Committed,
         1,
         std::nullopt,
         true,
         false,
         {}},
        {"a late failure leaves what another run put into the new folder",
         Start::NewFolder,
         false,
         FolderWriteStep::Committed,
         1,
         Run{"b.bin", true},
         true,
         false,
         {{"b.bin", false}}},
        {"another run makes the new folder first: it is in the way",
         Start::NewFolder,
         false,
         FolderWriteStep::Committed,
         0,
         Run{"b.bin", false},
         false,
         false,
         {{"b.bin", false}}},
        {"another run makes the new folder first: with force its files are replaced",
         Start::NewFolder,
         true,
         FolderWriteStep::Committed,
         0,
         Run{"b.bin", false},
         false,
         true,
         {{"b.bin", false}, {"a.bin", true}}},
        {"a run beside this one leaves its temporary files alone",
         Start::EmptyFolder,
         true,
         FolderWriteStep::Written,
         3,
         Run{"b.bin", true},
         false,
         true,
         {{"b.bin", true}, {"a.bin", true}}},
        {"a run beside this one leaves its temporary folder alone",
         Start::NewFolder,
         true,
         FolderWriteStep::Written,
         3,
         Run{"b.bin", true},
         false,
         true,
         {{"b.bin", true}, {"a.bin", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::WriteBytes(dir / "a.bin", ErasedChip());
        test::WriteBytes(dir / "b.bin", test::PatternImage(2));
        SetUpStart(dir, c.start);
        Result<std::vector<ExtractedBank>> r = Status{};
        {
            ProbeAt probe(c.step, c.count, [&]() -> Status {
                if (c.other) {
                    const Result<std::vector<ExtractedBank>> other =
                        ExtractImageFile(dir / c.other->image, dir / "out", {0, c.other->force});
                    EXPECT_TRUE(other) << other.error();
                }
                return c.fails ? Failure("the disk failed") : Status{};
            });
            r = ExtractImageFile(dir / "a.bin", dir / "out", {0, c.force});
            EXPECT_TRUE(probe.fired());
        }
        EXPECT_EQ(r.ok(), c.ok) << r.error();
        if (c.fails) {
            EXPECT_NE(r.error().find("the disk failed"), std::string::npos) << r.error();
        }
        EXPECT_EQ(TemporaryEntries(dir.path()), std::vector<std::string>{});
        const auto after = OutSummary(dir);

        fs::remove_all(test::FsPath(dir / "out"));
        SetUpStart(dir, c.start);
        for (const Run& run : c.endsAs) {
            const Result<std::vector<ExtractedBank>> done =
                ExtractImageFile(dir / run.image, dir / "out", {0, run.force});
            ASSERT_TRUE(done) << done.error();
        }
        EXPECT_EQ(after, OutSummary(dir));
    }
}

// Hidden temporary entries that a crashed run left in the folder, or beside a folder it was
// making, go with the next run there; names that only look like them stay.
TEST(ImageExtract, TemporaryEntriesACrashedRunLeftGoWithTheNextRun) {
#ifdef __EMSCRIPTEN__
    // The page writes no folders; WebAssembly's file system has no locks and no stable
    // identities for these runs to tell each other's files apart by.
    GTEST_SKIP() << "folder runs are told apart by locks and identities WebAssembly lacks";
#endif
    for (const Start start : {Start::NewFolder, Start::EmptyFolder}) {
        SCOPED_TRACE(start == Start::NewFolder ? "into a new folder" : "into a folder");
        TempDir dir;
        test::WriteBytes(dir / "a.bin", ErasedChip());
        SetUpStart(dir, start);
        // Where the run's own temporary entries go: beside the new folder, or in the folder.
        const std::string at = start == Start::NewFolder ? dir.path() : dir / "out";
        const std::string place = test::Native(start == Start::NewFolder ? "" : "out/");
        const std::vector<std::string> stale = {".brevik-k3j4h5g6f7", ".brevik-0000000000"};
        for (const std::string& name : stale) test::WriteText(at + test::Native("/" + name), "x");
        test::MakeFolder(at + test::Native("/.out.brevik-tmp-z9x8c7v6b5"));
        test::MakeFolder(at + test::Native("/.out.brevik-tmp-z9x8c7v6b5/bank1"));
        test::WriteText(at + test::Native("/.out.brevik-tmp-z9x8c7v6b5/bank1/BD1.wav"), "x");
        test::MakeFolder(at + test::Native("/.x.brevik-tmp-0123456789"));
        const std::vector<std::string> lookalikes = {".brevik-short", ".brevik-ABCDEFGHIJ",
                                                     ".brevik-0123456789.wav", "brevik-0123456789",
                                                     ".out.brevik-tmp-0123456789.wav"};
        for (const std::string& name : lookalikes) {
            test::WriteText(at + test::Native("/" + name), "the user's");
        }
        test::MakeFolder(at + test::Native("/.brevik-q1w2e3r4t5"));  // a folder, not our file

        const Result<std::vector<ExtractedBank>> r =
            ExtractImageFile(dir / "a.bin", dir / "out", {});
        ASSERT_TRUE(r) << r.error();
        const auto after = Tree(dir.path());
        for (const std::string& name : stale) EXPECT_FALSE(after.count(place + name)) << name;
        EXPECT_FALSE(after.count(place + ".out.brevik-tmp-z9x8c7v6b5"));
        EXPECT_FALSE(after.count(place + ".x.brevik-tmp-0123456789"));
        for (const std::string& name : lookalikes) {
            EXPECT_EQ(after.count(place + name) ? after.at(place + name) : "", "the user's")
                << name;
        }
        EXPECT_TRUE(after.count(place + ".brevik-q1w2e3r4t5"));
    }
}

#ifndef _WIN32
TEST(ImageExtract, AFolderThatCannotBeWrittenIsNamedBeforeAnythingIsWritten) {
    TempDir dir;
    test::WriteBytes(dir / "vast.bin", ErasedChip(k27C160Bytes));
    test::MakeFolder(dir / "out");
    test::MakeFolder(dir / "out/bank2");
    test::Immutable locked(dir / "out/bank2");
    if (!locked.ok()) GTEST_SKIP() << "no immutable folders on this file system";
    const Result<std::vector<ExtractedBank>> r =
        ExtractImageFile(dir / "vast.bin", dir / "out", {});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("Could not write into the folder " + dir / "out/bank2"),
              std::string::npos)
        << r.error();
    EXPECT_EQ(test::Entries(dir / "out"), std::vector<std::string>{"bank2"});
}

TEST(ImageExtract, ForceReplacesLinksAsLinksAndNeverWritesOutsideTheFolder) {
    TempDir dir;
    test::WriteBytes(dir / "kit.bin", ErasedChip());
    test::MakeFolder(dir / "user");
    test::WriteText(dir / "user/kick.wav", "the user's kick");
    test::WriteText(dir / "user/myproject.ini", "[WAV_FILES]\nBD1=kick.wav\n");
    test::MakeFolder(dir / "out");
    fs::create_symlink("../user/kick.wav", test::FsPath(dir / "out/BD1.wav"));
    fs::create_symlink("../user/myproject.ini", test::FsPath(dir / "out/kit.ini"));
    fs::create_symlink("../user/nothere.wav", test::FsPath(dir / "out/BD3.wav"));
    ASSERT_EQ(::mkfifo((dir / "out/SD1.wav").c_str(), 0644), 0);  // would block a writer
    const auto user = Tree(dir / "user");

    const Result<std::vector<ExtractedBank>> r =
        ExtractImageFile(dir / "kit.bin", dir / "out", {0, true});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(Tree(dir / "user"), user);
    for (const char* name : {"BD1.wav", "BD3.wav", "SD1.wav", "kit.ini"}) {
        EXPECT_TRUE(fs::is_regular_file(
            fs::symlink_status(test::FsPath(dir / ("out/" + std::string(name))))))
            << name;
    }
    EXPECT_EQ(BuildFromProject(dir, dir / "out/kit.ini", "rebuilt.bin").size(), ImageBytes);
}

TEST(ImageExtract, BanksThatMeetInOneFolderNeverOverwriteEachOther) {
    TempDir dir;
    std::vector<std::uint8_t> vast = ErasedChip(k27C160Bytes);
    std::fill(vast.begin() + ImageBytes, vast.end(), std::uint8_t{0x11});
    test::WriteBytes(dir / "vast.bin", vast);
    test::MakeFolder(dir / "out");
    test::MakeFolder(dir / "out/bank1");
    fs::create_symlink("bank1", test::FsPath(dir / "out/bank2"));
    for (const bool force : {false, true}) {
        const Result<std::vector<ExtractedBank>> r =
            ExtractImageFile(dir / "vast.bin", dir / "out", {0, force});
        ASSERT_FALSE(r.ok()) << "force " << force;
        EXPECT_TRUE(test::Entries(dir / "out/bank1").empty());
    }
}
#endif

}  // namespace
}  // namespace brevik

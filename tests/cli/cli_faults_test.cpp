// brevik-cli as a process, against a real file system that misbehaves: outputs that cannot be
// written, outputs that are the command's own inputs, inputs that are folders, dangling links,
// pipes or unreadable, files that are no project, standard output that fails, and runs that
// are stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

#include "cli/cli_commands.h"
#include "cli/cli_fixture.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;

struct Result {
    int status;
    std::string err;
};

// "@" in a text stands for the test's folder.
std::string Expand(const std::string& text, const TempDir& dir) {
    std::string out;
    for (char c : text) {
        if (c == '@') {
            out += dir.path();
        } else {
            out += c;
        }
    }
    return out;
}

// Runs brevik-cli with args through the shell; standard error is captured in a file outside
// the folder. `prefix` runs first in the same shell (ulimit, cd); `stdoutTo` is the
// redirection of standard output.
Result RunCli(const TempDir&, const std::vector<std::string>& args, const std::string& prefix = "",
              const std::string& stdoutTo = ">/dev/null") {
    static int runs = 0;
    std::string errFile = ::testing::TempDir() + "brevik-cli-faults-" + std::to_string(::getpid()) +
                          "-" + std::to_string(++runs) + ".txt";
    std::string cmd = prefix + "'" + std::string(BREVIK_CLI_PATH) + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " " + stdoutTo + " 2>'" + errFile + "'";
    int raw = std::system(cmd.c_str());
    std::string err = test::ReadText(errFile);
    std::remove(errFile.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

// A project whose every slot names the same sound.
std::string FullProject(const TempDir& dir, const std::string& sound) {
    SlotTexts texts;
    texts.fill(sound);
    std::string project = dir / "kit.ini";
    SaveProjectFile(project, texts, "");
    return project;
}

// The files every fault case starts from: a sound, a project of it, an image, a raw u-law file
// and a pattern (the command-line tests' shared fixture).
void MakeCommonFiles(const TempDir& dir) {
    test::MakeCliFiles(dir.path());
}

void Link(const TempDir& dir, const std::string& to, const std::string& name) {
    ASSERT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0) << name;
}

// One way a reader or writer can be let down, and what must hold afterwards.
struct FaultCase {
    std::string name;
    std::function<void(const TempDir&)> setup;  // beyond the common files
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;       // each must appear in standard error
    std::vector<std::string> unchanged;  // files whose bytes must be as before the run
    std::vector<std::string> absent;     // files that must not exist afterwards
    std::string prefix = "";
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

std::string LongName(std::size_t bytes) {
    return std::string(bytes - 4, 'n') + ".bin";
}

// A command's name as a case's name: "import-ulaw" as "ImportUlaw".
std::string CaseName(std::string_view command) {
    std::string name;
    bool upper = true;
    for (char c : command) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// The cases every writer of one file has, made from the commands' records: a full disk is said,
// naming the device, and it stays a device; an output that is the command's own first input is
// refused, both named, nothing written.
std::vector<FaultCase> WriterCases() {
    const test::CliFiles files{"@/k.wav", "@/kit.ini", "@/a.bin", "@/raw.bin", "@/beat.txt"};
    std::vector<FaultCase> cases;
    for (const CliCommand* command : test::OneFileWriters()) {
        const std::vector<std::string> line = test::CliCommandLine(*command, files);
        std::vector<std::string> toFullDisk = line;
        toFullDisk.insert(toFullDisk.end(), {"-o", "/dev/full"});
        cases.push_back({CaseName(command->name) + "ToFullDisk",
                         nullptr,
                         toFullDisk,
                         1,
                         {"/dev/full"},
                         {},
                         {}});
        if (line.size() < 2) continue;
        const std::string input = line[1];
        std::vector<std::string> overInput = line;
        overInput.insert(overInput.end(), {"-o", input});
        cases.push_back({CaseName(command->name) + "OverItsFirstInput",
                         nullptr,
                         overInput,
                         1,
                         {"same file", input},
                         {input},
                         {}});
    }
    return cases;
}

const std::vector<FaultCase>& FaultCases() {
    static const std::vector<FaultCase> cases = [] {
        std::vector<FaultCase> all = WriterCases();
        const std::vector<FaultCase> more = {
            // Inputs that are folders or dangling links are named.
            {"ToWavOfAFolder",
             [](const TempDir& d) { test::MakeFolder(d / "folder.bin"); },
             {"to-wav", "@/folder.bin"},
             1,
             {"@/folder.bin"},
             {},
             {"@/folder.wav"}},
            {"ImportUlawOfAFolder",
             [](const TempDir& d) { test::MakeFolder(d / "folder.bin"); },
             {"import-ulaw", "@/folder.bin", "-o", "@/x.wav"},
             1,
             {"@/folder.bin"},
             {},
             {"@/x.wav"}},
            {"VastbankOfAFolder",
             [](const TempDir& d) { test::MakeFolder(d / "folder.bin"); },
             {"vastbank", "@/folder.bin", "@/folder.bin", "@/folder.bin", "@/folder.bin", "-o",
              "@/v.bin"},
             1,
             {"@/folder.bin"},
             {},
             {"@/v.bin"}},
            {"ToWavOfADanglingLink",
             [](const TempDir& d) { Link(d, d / "nowhere.bin", "dangling.bin"); },
             {"to-wav", "@/dangling.bin"},
             1,
             {"@/dangling.bin"},
             {},
             {"@/dangling.wav"}},
            {"ImportUlawOfADanglingLink",
             [](const TempDir& d) { Link(d, d / "nowhere.bin", "dangling.bin"); },
             {"import-ulaw", "@/dangling.bin", "-o", "@/x.wav"},
             1,
             {"@/dangling.bin"},
             {},
             {"@/x.wav"}},
            {"VastbankOfADanglingLink",
             [](const TempDir& d) { Link(d, d / "nowhere.bin", "dangling.bin"); },
             {"vastbank", "@/dangling.bin", "@/dangling.bin", "@/dangling.bin", "@/dangling.bin",
              "-o", "@/v.bin"},
             1,
             {"@/dangling.bin"},
             {},
             {"@/v.bin"}},
            {"BuildIntoAMissingFolder",
             nullptr,
             {"build", "@/kit.ini", "-o", "@/missing-folder/x.bin"},
             1,
             {"@/missing-folder/x.bin", "@/missing-folder"},
             {},
             {}},

            // The output is one of the command's own inputs, by any name: refused, both named,
            // nothing written.
            {"BuildOverItsProject",
             nullptr,
             {"build", "@/kit.ini", "-o", "@/kit.ini"},
             1,
             {"same file", "@/kit.ini"},
             {"@/kit.ini"},
             {}},
            {"BuildOverItsProjectThroughALink",
             [](const TempDir& d) { Link(d, "kit.ini", "kit-link.ini"); },
             {"build", "@/kit.ini", "-o", "@/kit-link.ini"},
             1,
             {"same file", "@/kit-link.ini", "@/kit.ini"},
             {"@/kit.ini"},
             {}},
            {"BuildOverASlotSound",
             nullptr,
             {"build", "@/kit.ini", "-o", "@/k.wav"},
             1,
             {"same file", "@/k.wav"},
             {"@/k.wav", "@/kit.ini"},
             {}},
            {"BuildOverASlotSoundByARelativeName",
             nullptr,
             {"build", "kit.ini", "-o", "./k.wav"},
             1,
             {"same file", "./k.wav", "@/k.wav"},
             {"@/k.wav"},
             {},
             "cd '@' && "},
            {"BuildOverASlotSoundThroughALink",
             [](const TempDir& d) { Link(d, d / "k.wav", "sound-link.wav"); },
             {"build", "@/kit.ini", "-o", "@/sound-link.wav"},
             1,
             {"same file", "@/sound-link.wav", "@/k.wav"},
             {"@/k.wav"},
             {}},
            {"VastbankOverOneOfItsBanks",
             nullptr,
             {"vastbank", "@/a.bin", "@/a.bin", "@/a.bin", "@/a.bin", "-o", "@/a.bin"},
             1,
             {"same file", "@/a.bin"},
             {"@/a.bin"},
             {}},
            {"ToWavBesideAnImageItsWavNameLeadsTo",
             [](const TempDir& d) { Link(d, "a.bin", "a.wav"); },
             {"to-wav", "@/a.bin"},
             1,
             {"same file", "@/a.wav", "@/a.bin"},
             {"@/a.bin"},
             {}},
            {"ToWavOverItsImage",
             nullptr,
             {"to-wav", "@/a.bin", "-o", "@/./a.bin"},
             1,
             {"same file", "@/./a.bin", "@/a.bin"},
             {"@/a.bin"},
             {}},
            {"ImportUlawBesideARawFileItsWavNameLeadsTo",
             [](const TempDir& d) { Link(d, "raw.bin", "raw.wav"); },
             {"import-ulaw", "@/raw.bin"},
             1,
             {"same file", "@/raw.wav", "@/raw.bin"},
             {"@/raw.bin"},
             {}},
#ifdef BREVIK_HAS_PREPARE
            {"PrepareOverItsSource",
             [](const TempDir& d) { Link(d, "k.wav", "prepared.wav"); },
             {"prepare", "@/k.wav", "-o", "@/prepared.wav"},
             1,
             {"same file", "@/prepared.wav", "@/k.wav"},
             {"@/k.wav"},
             {}},
#endif

            {"ExportOverItsImage",
             nullptr,
             {"export", "@/a.bin", "--format", "ihex", "-o", "@/a.bin"},
             1,
             {"same file", "@/a.bin"},
             {"@/a.bin"},
             {}},
            {"ExtractOverItsImage",
             [](const TempDir& d) {
                 test::MakeFolder(d / "x");
                 test::WriteBytes(d / "x/BD1.wav", test::PatternImage(3));
             },
             {"extract", "@/x/BD1.wav", "-o", "@/x", "--force"},
             1,
             {"same file", "@/x/BD1.wav"},
             {"@/x/BD1.wav"},
             {}},

            // A read error is not the end of a file: the run fails naming it.
            {"VastbankWithABankThatCannotBeRead",
             nullptr,
             {"vastbank", "/proc/self/mem", "@/a.bin", "@/a.bin", "@/a.bin", "-o", "@/v.bin"},
             1,
             {"Could not read /proc/self/mem"},
             {},
             {"@/v.bin"}},

            // Files that are no project build no image.
            {"BuildFromAnImage",
             nullptr,
             {"build", "@/a.bin", "-o", "@/out.bin"},
             1,
             {"@/a.bin"},
             {},
             {"@/out.bin"}},
            {"BuildFromAnotherTextFile",
             nullptr,
             {"build", "/etc/passwd", "-o", "@/out.bin"},
             1,
             {"/etc/passwd", "not a project file (no [WAV_FILES] section)"},
             {},
             {"@/out.bin"}},
            {"BuildFromAnEmptyFile",
             [](const TempDir& d) { test::WriteText(d / "empty.ini", ""); },
             {"build", "@/empty.ini", "-o", "@/out.bin"},
             1,
             {"@/empty.ini", "not a project file (no [WAV_FILES] section)"},
             {},
             {"@/out.bin"}},
            {"BuildFromAUtf16Project",
             [](const TempDir& d) {
                 std::vector<std::uint8_t> bytes{0xFF, 0xFE};
                 for (char c : std::string("[WAV_FILES]\r\nBD1=" + d / "k.wav" + "\r\n")) {
                     bytes.push_back(static_cast<std::uint8_t>(c));
                     bytes.push_back(0);
                 }
                 test::WriteBytes(d / "utf16.ini", bytes);
             },
             {"build", "@/utf16.ini", "-o", "@/out.bin"},
             1,
             {"@/utf16.ini"},
             {},
             {"@/out.bin"}},
            {"BuildFromAProjectHoldingANulByte",
             [](const TempDir& d) {
                 std::string text = "[WAV_FILES]\nBD1=" + d / "k.wav" + "\n";
                 text += '\0';
                 text += "SD1=" + d / "k.wav" + "\n";
                 test::WriteText(d / "nul.ini", text);
             },
             {"build", "@/nul.ini", "-o", "@/out.bin"},
             1,
             {"@/nul.ini", "NUL"},
             {},
             {"@/out.bin"}},
            {"LevelsOfAFileThatIsNoProject",
             nullptr,
             {"levels", "/etc/passwd"},
             1,
             {"/etc/passwd", "not a project file (no [WAV_FILES] section)"},
             {},
             {}},

            // Why a slot cannot be used is said for each: a folder, a socket, a read error.
            {"BuildSaysWhyEachSlotCannotBeOpened",
             [](const TempDir& d) {
                 test::MakeFolder(d / "folder.wav");
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 const std::string socketPath = d / "socket.wav";
                 std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
                 ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                 ::close(fd);
                 test::WriteText(d / "reasons.ini", "[WAV_FILES]\nBD1=" + d / "folder.wav" +
                                                        "\nSD1=" + socketPath +
                                                        "\nHHCL=/proc/self/mem\n");
             },
             {"build", "@/reasons.ini", "-o", "@/out.bin"},
             1,
             {"BD1: Could not open @/folder.wav: it is a folder",
              "SD1: Could not open @/socket.wav: No such device or address",
              "HHCL: Could not read /proc/self/mem: Input/output error"},
             {},
             {}},
            // A value of a megabyte is quoted by its start and its length, not printed whole.
            {"BuildQuotesAHugeValueByItsStart",
             [](const TempDir& d) {
                 test::WriteText(d / "huge.ini",
                                 "[WAV_FILES]\nBD1=/" + std::string(1 << 20, 'x') + "\n");
             },
             {"build", "@/huge.ini", "-o", "@/out.bin"},
             1,
             {"BD1: Could not open ", "xxxxxxxx... (", " bytes): File name too long"},
             {},
             {}},
            // A file that opens but cannot be read is no sound to judge: no notes from filler.
            {"CheckOfAFileThatFailsToRead",
             nullptr,
             {"check", "/proc/self/mem", "--slot", "BD1"},
             1,
             {"Could not read /proc/self/mem: Input/output error"},
             {},
             {}},
            // A folder name with a line break would put a second key into the project file.
            {"ExtractIntoAFolderWithALineBreak",
             nullptr,
             {"extract", "@/a.bin", "-o", "@/new\nBD1=x"},
             1,
             {"holds a line break"},
             {},
             {"@/new\nBD1=x"}},
            // An image named like one of the files it becomes: nothing is written, even forced.
            {"ExtractOverItsOwnImageNamedLikeASound",
             [](const TempDir& d) {
                 test::MakeFolder(d / "out");
                 test::WriteBytes(d / "out/Chna.wav", std::vector<std::uint8_t>(524288, 0xFF));
             },
             {"extract", "@/out/Chna.wav", "-o", "@/out", "--force"},
             1,
             {"same file as the input @/out/Chna.wav"},
             {"@/out/Chna.wav"},
             {"@/out/BD1.wav", "@/out/Chna.ini"}},

            // Past the file-size limit the write fails and says so; the old image stays.
            {"BuildPastTheFileSizeLimit",
             [](const TempDir& d) {
                 test::WriteBytes(d / "out.bin", {9, 9});
             },
             {"build", "@/kit.ini", "-o", "@/out.bin"},
             1,
             {"@/out.bin", "File too large"},
             {"@/out.bin"},
             {},
             "ulimit -f 64; "},

            // The longest names the file system takes are written, here and in the current folder.
            {"BuildToALongName",
             nullptr,
             {"build", "@/kit.ini", "-o", "@/" + LongName(255)},
             0,
             {},
             {},
             {}},
            {"BuildToALongNameInTheCurrentFolder",
             nullptr,
             {"build", "kit.ini", "-o", LongName(241)},
             0,
             {},
             {},
             {},
             "cd '@' && "},
        };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return cases;
}

class CliFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CliFault, FailsSafelyAndSaysWhy) {
    const FaultCase& c = GetParam();
    TempDir dir;
    MakeCommonFiles(dir);
    if (c.setup) c.setup(dir);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> before;
    for (const auto& file : c.unchanged)
        before.emplace_back(Expand(file, dir), ReadBytes(Expand(file, dir)));

    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(Expand(a, dir));
    Result r = RunCli(dir, args, Expand(c.prefix, dir));

    EXPECT_EQ(r.status, c.status) << r.err;
    for (const auto& text : c.said)
        EXPECT_NE(r.err.find(Expand(text, dir)), std::string::npos) << text << "\n" << r.err;
    for (const auto& [file, bytes] : before) EXPECT_EQ(ReadBytes(file), bytes) << file;
    for (const auto& file : c.absent) EXPECT_FALSE(test::Exists(Expand(file, dir))) << file;
    for (const auto& entry : dir.Entries()) {
        EXPECT_EQ(entry.rfind(".brevik-", 0), std::string::npos)
            << "temporary file left: " << entry;
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Faults, CliFault, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             return param.param.name;
                         });

TEST(CliFaults, UnwritableFolderOrTargetLeavesEverythingAsItWas) {
    TempDir dir;
    test::WriteRampWav(dir / "k.wav", 100);
    std::string project = FullProject(dir, dir / "k.wav");
    ::mkdir((dir / "locked").c_str(), 0755);
    test::WriteBytes(dir / "locked/old.bin", {4, 2});
    test::Immutable lockedFolder(dir / "locked");
    if (!lockedFolder.ok()) GTEST_SKIP() << "chattr not supported here";

    Result r = RunCli(dir, {"build", project, "-o", dir / "locked/new.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "locked"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir / "locked/new.bin"), std::string::npos) << r.err;
    r = RunCli(dir, {"build", project, "-o", dir / "locked/old.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(dir / "locked/old.bin"), (std::vector<std::uint8_t>{4, 2}));
    EXPECT_FALSE(test::Exists(dir / "locked/new.bin"));
}

TEST(CliFaults, ReadOnlyTargetFailsForAnOrdinaryUser) {
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
        GTEST_SKIP() << "needs root and setpriv to run as nobody";
    }
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    test::WriteRampWav(dir / "k.wav", 100);
    std::string project = FullProject(dir, dir / "k.wav");
    ::chmod(project.c_str(), 0644);
    ::chmod((dir / "k.wav").c_str(), 0644);
    test::WriteBytes(dir / "ro.bin", {1});
    ::chmod((dir / "ro.bin").c_str(), 0444);
    Result r = RunCli(dir, {"build", project, "-o", dir / "ro.bin"},
                      "setpriv --reuid=nobody --regid=nogroup --clear-groups ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ro.bin"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir / "ro.bin"), std::vector<std::uint8_t>{1});
}

// What a file is, read once and at most a little more than the largest image: a pipe gives
// its bytes only once, /dev/zero never ends, a log device waits for its next message for ever.
TEST(CliFaults, InfoReadsOnceAndNeverHangs) {
    TempDir dir;
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    Result r = RunCli(dir, {"info", dir / "fifo"},
                      "(cat '" + dir / "a.bin" + "' > '" + dir / "fifo" + "' &); timeout 20 ",
                      ">'" + dir / "info.txt" + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(test::ReadText(dir / "info.txt").find(dir / "fifo" + ": 27C400 image, 524288 bytes"),
              std::string::npos)
        << test::ReadText(dir / "info.txt");

    r = RunCli(dir, {"info", "/dev/zero"}, "timeout 20 ", ">'" + dir / "info.txt" + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadText(dir / "info.txt"),
              "/dev/zero: not an EPROM image (it gave more than 2097152 bytes)\n");

    // Readable or not for this user, the log device is judged from what it has now.
    r = RunCli(dir, {"info", "/dev/kmsg"}, "timeout 20 ");
    EXPECT_NE(r.status, 124) << "info /dev/kmsg did not end";
}

// balance measures every sound before it balances them, yet a sound from a pipe is read once:
// the pipe gives it once, and a second read would wait for ever.
TEST(CliFaults, BalanceReadsASoundFromAPipeOnce) {
    TempDir dir;
    test::WriteRampWav(dir / "k.wav", 3000);
    ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    test::WriteText(dir / "kit.ini",
                    "[WAV_FILES]\nBD1=" + dir / "k.wav" + "\nSD1=" + dir / "fifo.wav" + "\n");
    const Result r =
        RunCli(dir, {"balance", dir / "kit.ini", "-o", dir / "out"},
               "(cat '" + dir / "k.wav" + "' > '" + dir / "fifo.wav" + "' &); timeout 20 ");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(dir / "out/SD1.wav"), test::ReadBytes(dir / "out/BD1.wav"));
}

// Two runs into one folder at the same time never both succeed: one of them finds the other's
// files in its way, takes back what it added, and the folder holds one image's sounds.
TEST(CliFaults, TwoExtractionsIntoOneFolderNeverMix) {
    TempDir dir;
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    test::WriteBytes(dir / "b.bin", test::PatternImage(2));
    for (int round = 0; round < 10; ++round) {
        const std::string out = dir / ("out" + std::to_string(round));
        const std::string cli = "'" + std::string(BREVIK_CLI_PATH) + "' extract ";
        const std::string both = "(" + cli + "'" + dir / "a.bin" + "' -o '" + out +
                                 "' >/dev/null 2>&1; echo $? > '" + out + ".a') & (" + cli + "'" +
                                 dir / "b.bin" + "' -o '" + out + "' >/dev/null 2>&1; echo $? > '" +
                                 out + ".b') & wait";
        ASSERT_EQ(std::system(both.c_str()), 0);
        const std::string a = test::ReadText(out + ".a");
        const std::string b = test::ReadText(out + ".b");
        ASSERT_FALSE(a == "0\n" && b == "0\n") << "round " << round << ": both succeeded";
        if (a != "0\n" && b != "0\n") {
            // Both stepped back: neither left a file behind.
            EXPECT_TRUE(!test::Exists(out) || test::Entries(out).empty()) << "round " << round;
            continue;
        }
        const std::string winner = a == "0\n" ? "a" : "b";
        EXPECT_FALSE(test::Exists(out + "/" + (winner == "a" ? "b" : "a") + ".ini"));
        // Every sound there is the winner's: its project builds what a fresh extraction of
        // the winner's image builds.
        Result built = RunCli(dir, {"build", out + "/" + winner + ".ini", "-o", out + ".bin"});
        ASSERT_EQ(built.status, 0) << built.err;
        Result again = RunCli(dir, {"extract", dir / (winner + ".bin"), "-o", out + "-check"});
        ASSERT_EQ(again.status, 0) << again.err;
        RunCli(dir, {"build", out + "-check/" + winner + ".ini", "-o", out + "-check.bin"});
        EXPECT_EQ(ReadBytes(out + ".bin"), ReadBytes(out + "-check.bin")) << "round " << round;
    }
}

TEST(CliFaults, ExtractCreatesTheFolderAndItsMissingParents) {
    TempDir dir;
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    const Result r = RunCli(dir, {"extract", dir / "a.bin", "-o", dir / "x/y/z"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(test::Exists(dir / "x/y/z/a.ini"));
    // A folder name as long as the file system takes: its temporary name must fit too.
    const std::string longest = dir / std::string(255, 'f');
    const Result named = RunCli(dir, {"extract", dir / "a.bin", "-o", longest});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(test::Exists(longest + "/a.ini"));
}

// A slot path longer than 2,047 bytes, with another sound at the name cut to 2,047 bytes: the
// image must come from the sound the whole path names.
TEST(CliFaults, LongSlotPathIsReadWholeNeverCut) {
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() + 151 < 2040) {
        folder += "/" + std::string(150, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    // The cut falls inside the file's own name, so the cut name is a file beside it.
    std::string longPath = folder + "/" + std::string(200, 'r') + ".wav";
    std::string cut = longPath.substr(0, 2047);
    ASSERT_GT(cut.size(), folder.size() + 1);
    test::WriteRampWav(longPath, 3000);
    test::WavFixture other;
    other.samples.assign(3000, 12000);
    test::WriteWav(cut, other);
    test::WriteRampWav(dir / "short.wav", 3000);

    SlotTexts texts;
    texts[0] = longPath;
    SaveProjectFile(dir / "long.ini", texts, "");
    texts[0] = dir / "short.wav";
    SaveProjectFile(dir / "short.ini", texts, "");
    EXPECT_EQ(RunCli(dir, {"build", dir / "long.ini", "-o", dir / "long.bin"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"build", dir / "short.ini", "-o", dir / "short.bin"}).status, 0);
    EXPECT_EQ(ReadBytes(dir / "long.bin"), ReadBytes(dir / "short.bin"));
}

// What a command prints is its result: when standard output cannot take it, the run fails.
TEST(CliFaults, FailedStandardOutputFailsTheRun) {
    TempDir dir;
    MakeCommonFiles(dir);
    EXPECT_EQ(RunCli(dir, {"build", dir / "kit.ini", "-o", dir / "reference.bin"}).status, 0);
    const std::vector<std::vector<std::string>> runs = {
        {"slots"},
        {"levels", dir / "kit.ini"},
        {"check", dir / "k.wav", "--slot", "BD1"},
        {"--help"},
        {"--version"},
        {"build", dir / "kit.ini", "-o", dir / "out.bin"},
    };
    for (const char* redirect : {">/dev/full", ">&-"}) {
        for (const auto& args : runs) {
            Result r = RunCli(dir, args, "", redirect);
            EXPECT_EQ(r.status, 1) << args[0] << " " << redirect;
            EXPECT_NE(r.err.find("write error"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
        }
        // Nothing meant for the closed stream lands in the image.
        EXPECT_EQ(ReadBytes(dir / "out.bin"), ReadBytes(dir / "reference.bin")) << redirect;
        EXPECT_EQ(RunCli(dir, {"slots"}, "", ">/dev/null").status, 0);
    }
}

// Runs `brevik-cli WORDS 2>ERR TAIL` through bash with pipefail, so a brevik-cli that fails
// fails a pipeline it leads. WORDS and TAIL are as bash reads them: paths quoted by the caller.
Result RunBash(const TempDir& dir, const std::string& words, const std::string& tail) {
    const std::string script = dir / "run.sh";
    const std::string errFile = dir / "run-err.txt";
    // $! is the last process substitution: waited for, so what it wrote is all there.
    test::WriteText(script, "set -o pipefail\n'" + std::string(BREVIK_CLI_PATH) + "' " + words +
                                " 2>'" + errFile + "' " + tail +
                                "\nstatus=$?\n[ -n \"$!\" ] && wait $!\nexit $status\n");
    const int raw = std::system(("bash '" + script + "'").c_str());
    std::string err = test::ReadText(errFile);
    std::remove(errFile.c_str());
    std::remove(script.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

std::string Quoted(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "'" : " '") + w + "'";
    return line;
}

// Every writer of one file writes to standard output, named "-", into a pipe: the same bytes
// as into a file of its own, and its report goes to standard error, never among them. Into a
// file, and through the links that lead to standard output or to a pipe (/dev/stdout,
// /dev/fd/1, a bash process substitution) build and to-wav show the rule all writers share.
// A standard output that fails fails the run.
TEST(CliFaults, StandardOutputAsTheOutputGetsTheSameBytesAsAFile) {
    TempDir dir;
    MakeCommonFiles(dir);
    const test::CliFiles files{dir / "k.wav", dir / "kit.ini", dir / "a.bin", dir / "raw.bin",
                               dir / "beat.txt"};
    std::vector<std::vector<std::string>> writers;
    for (const CliCommand* command : test::OneFileWriters()) {
        writers.push_back(test::CliCommandLine(*command, files));
    }
    ASSERT_FALSE(writers.empty());
    // build and to-wav are run with every case, the others with those marked everyWriter.
    auto everyCase = [](const std::vector<std::string>& writer) {
        return writer[0] == "build" || writer[0] == "to-wav";
    };
    struct Case {
        const char* target;  // as bash reads it
        const char* tail;    // where standard output goes
        const char* named;   // how the report names the output
        bool everyWriter;
    };
    const Case cases[] = {
        {"-", "| cat >'@/out'", "standard output", true},
        {"-", ">'@/out'", "standard output", false},
        {"/dev/stdout", "| cat >'@/out'", "/dev/stdout", false},
        {"/dev/fd/1", "| cat >'@/out'", "/dev/fd/1", false},
        {">(cat >'@/out')", ">/dev/null", nullptr, false},
    };
    struct Failing {
        const char* tail;
        bool everyWriter;
    };
    // A full disk, a closed stream, a reader that stops early (only an output far beyond what
    // a pipe holds is sure to meet the reader gone).
    const Failing failing[] = {
        {">/dev/full", true}, {">&-", false}, {"| head -c 1 >/dev/null", false}};
    for (const std::vector<std::string>& writer : writers) {
        SCOPED_TRACE(writer[0]);
        std::vector<std::string> toFile = writer;
        toFile.insert(toFile.end(), {"-o", dir / "reference"});
        ASSERT_EQ(RunCli(dir, toFile).status, 0);
        const std::vector<std::uint8_t> reference = ReadBytes(dir / "reference");
        for (const Case& c : cases) {
            if (!c.everyWriter && !everyCase(writer)) continue;
            SCOPED_TRACE(std::string(c.target) + " " + c.tail);
            std::remove((dir / "out").c_str());
            const Result r =
                RunBash(dir, Quoted(writer) + " -o " + Expand(c.target, dir), Expand(c.tail, dir));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ReadBytes(dir / "out"), reference);
            if (c.named) {
                EXPECT_NE(r.err.find("wrote " + std::string(c.named)), std::string::npos) << r.err;
            }
        }
        for (const Failing& f : failing) {
            if (!f.everyWriter && !everyCase(writer)) continue;
            SCOPED_TRACE(f.tail);
            if (f.tail[0] == '|') {
                ASSERT_GT(reference.size(), 256u * 1024);
            }
            const Result r = RunBash(dir, Quoted(writer) + " -o -", f.tail);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("Could not write standard output: "), std::string::npos) << r.err;
        }
        std::remove((dir / "reference").c_str());
        std::remove((dir / "out").c_str());
    }
    for (const auto& entry : dir.Entries()) {
        EXPECT_EQ(entry.rfind(".brevik-", 0), std::string::npos)
            << "temporary file left: " << entry;
    }
}

// Which system calls a build makes, from strace; empty when strace cannot run here.
std::string TraceOfBuild(const TempDir& dir, const std::string& output) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) return "";
    std::string trace = dir / "trace.txt";
    // The leak checker of a sanitized build cannot work under ptrace; the trace needs none.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -o '" + trace +
                      "' -e trace=umask,rename,openat,fsync '" + std::string(BREVIK_CLI_PATH) +
                      "' build '" + dir / "kit.ini" + "' -o '" + output + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    std::string text = test::ReadText(trace);
    std::remove(trace.c_str());
    return text;
}

// The new image's name is in its folder only once the folder is synced; and the process-wide
// umask is never changed, not even for a moment (another thread could create a file then).
TEST(CliFaults, BuildSyncsTheFolderAfterTheRenameAndLeavesTheUmask) {
    TempDir dir;
    MakeCommonFiles(dir);
    std::string trace = TraceOfBuild(dir, dir / "out.bin");
    if (trace.empty()) GTEST_SKIP() << "strace cannot trace here";
    EXPECT_EQ(trace.find("umask("), std::string::npos) << trace;
    std::istringstream lines(trace.substr(trace.find("rename(") + 1));
    ASSERT_NE(trace.find("rename("), std::string::npos) << trace;
    // After the rename: the image's folder opened, and that descriptor synced.
    std::string line;
    std::string folderFd;
    bool synced = false;
    while (std::getline(lines, line)) {
        if (folderFd.empty() && line.find("O_DIRECTORY") != std::string::npos &&
            line.find("\"" + dir.path() + "\"") != std::string::npos) {
            folderFd = line.substr(line.rfind("= ") + 2);
        } else if (!folderFd.empty() && line.find("fsync(" + folderFd + ")") != std::string::npos) {
            synced = line.find("= 0") != std::string::npos;
        }
    }
    EXPECT_FALSE(folderFd.empty()) << trace;
    EXPECT_TRUE(synced) << trace;
}

// Starts a build whose last slot sound is a pipe nobody writes to yet, so it stops in the
// middle with the image's temporary file open, and returns once that file exists. The stop
// signals are as a normal start leaves them unless `ignoreHangup`, as nohup starts a program.
pid_t StartStuckBuild(const TempDir& dir, bool ignoreHangup) {
    test::WriteRampWav(dir / "k.wav", 4000);
    EXPECT_EQ(::mkfifo((dir / "stuck.wav").c_str(), 0600), 0);
    SlotTexts texts;
    texts.fill(dir / "k.wav");
    texts[FindSlot("Chna")] = dir / "stuck.wav";  // late in the image
    SaveProjectFile(dir / "kit.ini", texts, "");
    test::WriteBytes(dir / "kit.bin", test::PatternImage(7));
    const std::size_t filesBefore = dir.Entries().size();

    pid_t pid = ::fork();
    if (pid == 0) {
        // The test runner may itself run with SIGINT ignored (started in the background by a
        // shell); the build must see the dispositions of an ordinary start.
        for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        if (ignoreHangup) ::signal(SIGHUP, SIG_IGN);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(BREVIK_CLI_PATH, "brevik-cli", "build", (dir / "kit.ini").c_str(), "-o",
                (dir / "kit.bin").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool started = false;
    for (int i = 0; i < 1000 && !started; ++i) {
        started = dir.Entries().size() > filesBefore;
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started);
    return pid;
}

// A slot sound that is a pipe nobody writes to holds the build in the middle: the image's
// temporary file is open and partly written. Stopping it then must not touch the old image.
class StoppedBuild : public ::testing::TestWithParam<int> {};

TEST_P(StoppedBuild, LeavesTheOldImageExactlyAsItWas) {
    const int signal = GetParam();
    TempDir dir;
    pid_t pid = StartStuckBuild(dir, false);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(dir / "kit.bin"), test::PatternImage(7));
    std::vector<std::string> expected{"k.wav", "kit.bin", "kit.ini", "stuck.wav"};
    if (signal == SIGKILL) {
        // A killed process cannot clean up: its temporary file stays, beside the old image.
        EXPECT_EQ(dir.Entries().size(), 5u);
    } else {
        EXPECT_EQ(dir.Entries(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBuild, ::testing::Values(SIGKILL, SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param) -> std::string {
                             switch (param.param) {
                                 case SIGKILL:
                                     return "Sigkill";
                                 case SIGTERM:
                                     return "Sigterm";
                                 case SIGINT:
                                     return "Sigint";
                             }
                             return "Signal" + std::to_string(param.param);
                         });

// Started under nohup, a build outlives the terminal's hangup and completes.
TEST(CliFaults, HangupIgnoredAtStartStaysIgnored) {
    TempDir dir;
    pid_t pid = StartStuckBuild(dir, true);
    ::kill(pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the hangup ended the build";
    test::WavFixture sound;
    sound.samples = {1000, -1000};
    test::WriteWav(dir / "stuck.wav", sound);  // opens the pipe and lets the build go on
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(dir / "kit.bin").size(), 524288u);
}

TEST(CliFaults, NoTemporaryFileIsLeftAfterSuccessOrFailure) {
    TempDir dir;
    test::WriteRampWav(dir / "k.wav", 100);
    std::string project = FullProject(dir, dir / "k.wav");
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    EXPECT_EQ(RunCli(dir, {"build", project, "-o", dir / "out.bin"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"build", project, "-o", dir / "out.bin"}).status, 0);  // over itself
    EXPECT_EQ(RunCli(dir, {"to-wav", dir / "out.bin"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"vastbank", dir / "a.bin", dir / "a.bin", dir / "gone.bin",
                           dir / "a.bin", "-o", dir / "v.bin"})
                  .status,
              1);
    EXPECT_EQ(RunCli(dir, {"import-ulaw", dir / "gone.bin", "-o", dir / "g.wav"}).status, 1);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"a.bin", "k.wav", "kit.ini", "out.bin", "out.wav"}));
}

// Every entry below a folder, hidden ones too, by relative name: a file's size and a hash of
// its bytes (short enough to show on a failure), a folder as "folder".
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    if (!fs::exists(folder)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        const std::string bytes = entry.is_directory() ? "" : test::ReadText(entry.path().string());
        tree[name] = entry.is_directory() ? "folder"
                                          : std::to_string(bytes.size()) + " bytes, hash " +
                                                std::to_string(std::hash<std::string>{}(bytes));
    }
    return tree;
}

// Hidden temporary entries of a writer anywhere below a folder.
std::vector<std::string> TemporaryEntries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& [name, contents] : Snapshot(folder)) {
        if (name.find(".brevik-") != std::string::npos) found.push_back(name);
    }
    return found;
}

// Starts brevik-cli-test-hooks (or `program`) with BREVIK_TEST_FOLDER_STEP set, so that it
// ends or stops itself when its folder write reaches that step; standard error goes to
// `errFile`.
pid_t StartCliUntil(const std::vector<std::string>& args, const std::string& step,
                    const std::string& errFile, const char* program = BREVIK_CLI_TEST_HOOKS_PATH) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("BREVIK_TEST_FOLDER_STEP", step.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>("brevik-cli")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    return pid;
}

std::vector<std::string> Expanded(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> out;
    for (const std::string& a : args) out.push_back(Expand(a, dir));
    return out;
}

// The files the runs below start from: two projects of different sounds, two images, and the
// folder `out` when `folderExists`.
void MakeRunFiles(const TempDir& dir, bool folderExists) {
    MakeCommonFiles(dir);
    test::WriteRampWav(dir / "k2.wav", 3000);
    SlotTexts texts;
    texts.fill(dir / "k2.wav");
    SaveProjectFile(dir / "kit2.ini", texts, "");
    test::WriteBytes(dir / "b.bin", test::PatternImage(2));
    if (folderExists) test::MakeFolder(dir / "out");
}

// Two runs into one folder: the first stops itself at a step of its folder write, the second
// runs to its end, then the first goes on. Whatever the order, no run reports success for
// files that are not there, and a run that fails takes back only what it put in place: the
// folder ends as the runs in `endsAs`, done one after the other, leave it.
struct RaceCase {
    const char* name;
    bool folderExists;
    std::vector<std::string> first;
    std::string step;
    std::vector<std::string> second;
    int firstStatus;
    std::vector<std::string> firstSaid;
    std::vector<std::vector<std::string>> endsAs;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<RaceCase>& RaceCases() {
    const std::string inTheWay = "appeared while Brevik was writing it; it is in the way";
    static const std::vector<RaceCase> cases = {
        {"ExtractIntoAFolderLosesToAForcedRun",
         true,
         {"extract", "@/a.bin", "-o", "@/out"},
         "committed:3:stop",
         {"extract", "@/b.bin", "-o", "@/out", "--force"},
         1,
         {inTheWay},
         {{"extract", "@/b.bin", "-o", "@/out", "--force"}}},
        {"BalanceIntoAFolderLosesToAForcedRun",
         true,
         {"balance", "@/kit.ini", "-o", "@/out"},
         "committed:3:stop",
         {"balance", "@/kit2.ini", "-o", "@/out", "--force"},
         1,
         {inTheWay},
         {{"balance", "@/kit2.ini", "-o", "@/out", "--force"}}},
        {"BalanceIntoANewFolderLosesToAForcedRun",
         false,
         {"balance", "@/kit.ini", "-o", "@/out"},
         "committed:0:stop",
         {"balance", "@/kit2.ini", "-o", "@/out", "--force"},
         1,
         {"@/out " + inTheWay},
         {{"balance", "@/kit2.ini", "-o", "@/out"}}},
        {"ForcedBalanceIntoANewFolderReplacesTheOtherRunsFiles",
         false,
         {"balance", "@/kit.ini", "-o", "@/out", "--force"},
         "committed:0:stop",
         {"balance", "@/kit2.ini", "-o", "@/out"},
         0,
         {},
         {{"balance", "@/kit2.ini", "-o", "@/out"},
          {"balance", "@/kit.ini", "-o", "@/out", "--force"}}},
        {"ForcedExtractIntoANewFolderReplacesTheOtherRunsFiles",
         false,
         {"extract", "@/a.bin", "-o", "@/out", "--force"},
         "committed:0:stop",
         {"extract", "@/b.bin", "-o", "@/out"},
         0,
         {},
         {{"extract", "@/b.bin", "-o", "@/out"}, {"extract", "@/a.bin", "-o", "@/out", "--force"}}},
    };
    return cases;
}

class TwoRuns : public ::testing::TestWithParam<RaceCase> {};

TEST_P(TwoRuns, NoRunReportsFilesThatAreNotThere) {
    const RaceCase& c = GetParam();
    TempDir dir;
    MakeRunFiles(dir, c.folderExists);
    const std::string errFile = ::testing::TempDir() + "brevik-race-" + std::to_string(::getpid());
    const pid_t pid = StartCliUntil(Expanded(c.first, dir), c.step, errFile);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first run did not stop at " << c.step;
    const Result second = RunCli(dir, Expanded(c.second, dir));
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string err = test::ReadText(errFile);
    std::remove(errFile.c_str());
    EXPECT_EQ(second.status, 0) << second.err;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.firstStatus) << err;
    for (const std::string& text : c.firstSaid) {
        EXPECT_NE(err.find(Expand(text, dir)), std::string::npos) << err;
    }
    EXPECT_EQ(TemporaryEntries(dir.path()), std::vector<std::string>{});
    const auto after = Snapshot(dir / "out");

    std::filesystem::remove_all(dir / "out");
    if (c.folderExists) test::MakeFolder(dir / "out");
    for (const auto& run : c.endsAs) {
        const Result done = RunCli(dir, Expanded(run, dir));
        ASSERT_EQ(done.status, 0) << done.err;
    }
    EXPECT_EQ(after, Snapshot(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(Races, TwoRuns, ::testing::ValuesIn(RaceCases()),
                         [](const ::testing::TestParamInfo<RaceCase>& param) {
                             return std::string(param.param.name);
                         });

// A run killed while it writes a folder (kill -9: nothing of it can clean up) leaves a new
// folder whole or not at all, and the folder as it was; the hidden entries it leaves go with
// the next run there, which writes the whole set.
struct CrashCase {
    const char* name;
    bool folderExists;  // holding an earlier run's files, replaced with --force
    std::vector<std::string> args;
    std::string step;
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<CrashCase>& CrashCases() {
    static const std::vector<CrashCase> cases = {
        {"ExtractIntoANewFolderWhileWriting",
         false,
         {"extract", "@/a.bin", "-o", "@/out"},
         "written:5:kill"},
        {"ExtractIntoANewFolderJustBeforeItTakesItsPlace",
         false,
         {"extract", "@/a.bin", "-o", "@/out"},
         "committed:0:kill"},
        {"BalanceIntoANewFolderWhileWriting",
         false,
         {"balance", "@/kit.ini", "-o", "@/out"},
         "written:9:kill"},
        {"BalanceIntoAFolderWhileWriting",
         true,
         {"balance", "@/kit.ini", "-o", "@/out", "--force"},
         "written:20:kill"},
        {"ExtractIntoAFolderWhileReplacingFiles",
         true,
         {"extract", "@/a.bin", "-o", "@/out", "--force"},
         "committed:3:kill"},
    };
    return cases;
}

class KilledRun : public ::testing::TestWithParam<CrashCase> {};

TEST_P(KilledRun, LeavesWhatTheNextRunCleansUp) {
    const CrashCase& c = GetParam();
    TempDir dir;
    MakeRunFiles(dir, false);
    const std::vector<std::string> args = Expanded(c.args, dir);
    // The folder as the run finds it: missing, or holding an earlier run's files.
    auto setUp = [&] {
        std::filesystem::remove_all(dir / "out");
        if (!c.folderExists) return;
        std::vector<std::string> earlier = args;
        earlier[1] = c.args[0] == "extract" ? dir / "b.bin" : dir / "kit2.ini";
        ASSERT_EQ(RunCli(dir, earlier).status, 0);
    };
    setUp();
    const auto before = Snapshot(dir / "out");
    const pid_t pid = StartCliUntil(args, c.step, "/dev/null");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (!c.folderExists) {
        EXPECT_FALSE(test::Exists(dir / "out")) << "a part of the folder is in place";
    } else if (c.step.rfind("written", 0) == 0) {
        auto visible = Snapshot(dir / "out");
        std::erase_if(visible, [](const auto& e) { return e.first.rfind(".brevik-", 0) == 0; });
        EXPECT_EQ(visible, before) << "the folder changed before the files took their places";
    }
    EXPECT_FALSE(TemporaryEntries(dir.path()).empty()) << "nothing left to clean up";

    const Result again = RunCli(dir, args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(TemporaryEntries(dir.path()), std::vector<std::string>{});
    const auto cleaned = Snapshot(dir / "out");
    setUp();
    ASSERT_EQ(RunCli(dir, args).status, 0);
    EXPECT_EQ(cleaned, Snapshot(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(Crashes, KilledRun, ::testing::ValuesIn(CrashCases()),
                         [](const ::testing::TestParamInfo<CrashCase>& param) {
                             return std::string(param.param.name);
                         });

// The shipped brevik-cli never hears the tests' variable: a run told to kill or stop itself in
// its folder write runs to its end and writes the whole folder, as without it.
TEST(CliFaults, TheShippedProgramIgnoresTheTestsFolderStep) {
    TempDir dir;
    MakeRunFiles(dir, false);
    const std::vector<std::string> args = Expanded({"extract", "@/a.bin", "-o", "@/out"}, dir);
    for (const char* step : {"written:1:kill", "written:2:stop", "committed:0:kill"}) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(dir / "out");
        const pid_t pid = StartCliUntil(args, step, "/dev/null", BREVIK_CLI_PATH);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        if (WIFSTOPPED(status)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "brevik-cli stopped itself";
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(test::Exists(dir / "out/a.ini"));
        EXPECT_EQ(TemporaryEntries(dir.path()), std::vector<std::string>{});
    }
    // The tests' build does hear it, so the runs above are told what the killed runs are.
    std::filesystem::remove_all(dir / "out");
    const pid_t pid = StartCliUntil(args, "committed:0:kill", "/dev/null");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(CliFaults, PipeAsSlotSoundIsReadAsAStream) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    std::string project = FullProject(dir, "");
    SlotTexts texts;
    texts[0] = dir / "pipe.wav";
    SaveProjectFile(project, texts, "");
    test::WavFixture fixture;
    fixture.samples = {1000, -1000};
    std::thread feeder([&] { test::WriteWav(dir / "pipe.wav", fixture); });
    Result r = RunCli(dir, {"build", project, "-o", dir / "out.bin"});
    feeder.join();
    EXPECT_EQ(r.status, 0) << r.err;
    auto image = ReadBytes(dir / "out.bin");
    ASSERT_EQ(image.size(), 524288u);
    EXPECT_EQ(test::Le16(image, 2048), 0x0D7A);  // PCM 1000 encodes to 3450
}

}  // namespace
}  // namespace brevik

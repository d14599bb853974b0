// brevik-cli as a process, against a real file system that misbehaves: outputs that cannot be
// written, inputs that are folders, dangling links or pipes, and runs that are stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <thread>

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

// Runs brevik-cli with args; standard error is captured in a file.
Result RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string cmd = prefix + "'" + std::string(BREVIK_CLI_PATH) + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >/dev/null 2>'" + dir / "stderr.txt" + "'";
    int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadText(dir / "stderr.txt")};
}

// A project whose every slot names the same sound.
std::string FullProject(const TempDir& dir, const std::string& sound) {
    SlotTexts texts;
    texts.fill(sound);
    std::string project = dir / "kit.ini";
    SaveProjectFile(project, texts, "");
    return project;
}

TEST(CliFaults, EveryOutputToAFullDiskFails) {
    TempDir dir;
    test::WriteRampWav(dir / "k.wav", 100);
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    test::WriteBytes(dir / "raw.bin", {1, 2, 3});
    std::string project = FullProject(dir, dir / "k.wav");
    const std::vector<std::vector<std::string>> runs = {
        {"build", project, "-o", "/dev/full"},
        {"to-wav", dir / "a.bin", "-o", "/dev/full"},
        {"vastbank", dir / "a.bin", dir / "a.bin", dir / "a.bin", dir / "a.bin", "-o", "/dev/full"},
        {"import-ulaw", dir / "raw.bin", "-o", "/dev/full"},
    };
    for (const auto& args : runs) {
        Result r = RunCli(dir, args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(CliFaults, InputsThatAreFoldersOrDanglingLinksAreNamed) {
    TempDir dir;
    ::mkdir((dir / "folder.bin").c_str(), 0755);
    ::symlink((dir / "nowhere.bin").c_str(), (dir / "dangling.bin").c_str());
    for (const char* name : {"folder.bin", "dangling.bin"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"to-wav", dir / name},
              std::vector<std::string>{"import-ulaw", dir / name, "-o", dir / "x.wav"},
              std::vector<std::string>{"vastbank", dir / name, dir / name, dir / name, dir / name,
                                       "-o", dir / "v.bin"}}) {
            Result r = RunCli(dir, args);
            EXPECT_EQ(r.status, 1) << args[0] << " " << name;
            EXPECT_NE(r.err.find(dir / name), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(test::Exists(dir / "v.bin"));
    EXPECT_FALSE(test::Exists(dir / "x.wav"));
}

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
    r = RunCli(dir, {"build", project, "-o", dir / "locked/old.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(dir / "locked/old.bin"), (std::vector<std::uint8_t>{4, 2}));
    EXPECT_FALSE(test::Exists(dir / "locked/new.bin"));

    r = RunCli(dir, {"build", project, "-o", dir / "missing-folder/x.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "missing-folder"), std::string::npos) << r.err;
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

// A slot sound that is a pipe nobody writes to holds the build in the middle: the image's
// temporary file is open and partly written. Stopping it then must not touch the old image.
class StoppedBuild : public ::testing::TestWithParam<int> {};

TEST_P(StoppedBuild, LeavesTheOldImageExactlyAsItWas) {
    const int signal = GetParam();
    TempDir dir;
    test::WriteRampWav(dir / "k.wav", 4000);
    ASSERT_EQ(::mkfifo((dir / "stuck.wav").c_str(), 0600), 0);
    SlotTexts texts;
    texts.fill(dir / "k.wav");
    texts[FindSlot("Chna")] = dir / "stuck.wav";  // late in the image
    SaveProjectFile(dir / "kit.ini", texts, "");
    auto old = test::PatternImage(7);
    test::WriteBytes(dir / "kit.bin", old);

    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(BREVIK_CLI_PATH, "brevik-cli", "build", (dir / "kit.ini").c_str(), "-o",
                (dir / "kit.bin").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the temporary file exists, then stop the process.
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
        started = dir.Entries().size() > 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(dir / "kit.bin"), old);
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
                                 case SIGKILL: return "Sigkill";
                                 case SIGTERM: return "Sigterm";
                                 case SIGINT: return "Sigint";
                             }
                             return "Signal" + std::to_string(param.param);
                         });

TEST(CliFaults, NoTemporaryFileIsLeftAfterSuccessOrFailure) {
    TempDir dir;
    test::WriteRampWav(dir / "k.wav", 100);
    std::string project = FullProject(dir, dir / "k.wav");
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    EXPECT_EQ(RunCli(dir, {"build", project, "-o", dir / "out.bin"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"build", project, "-o", dir / "out.bin"}).status, 0);  // over itself
    EXPECT_EQ(RunCli(dir, {"to-wav", dir / "out.bin"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"vastbank", dir / "a.bin", dir / "a.bin", dir / "gone.bin", dir / "a.bin",
                           "-o", dir / "v.bin"}).status, 1);
    EXPECT_EQ(RunCli(dir, {"import-ulaw", dir / "gone.bin", "-o", dir / "g.wav"}).status, 1);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.bin", "k.wav", "kit.ini", "out.bin", "out.wav",
                                                       "stderr.txt"}));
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

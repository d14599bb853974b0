#ifdef _WIN32
#include "core/io/windows_api.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "core/io/file_system.h"
#include "core/io/folder_write.h"
#include "core/io/path_text.h"
#include "core/io/temp_file_registry.h"

namespace {

// The folder of the running executable, with a trailing separator.
std::string ProgramFolder() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    while (n == buffer.size() && buffer.size() < 32768) {  // cut short: a longer path
        buffer.resize(buffer.size() * 2);
        n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (n == 0 || n >= buffer.size()) return "";
    buffer.resize(n);
    std::string folder = brevik::FolderPart(brevik::Utf8Text(buffer));
#else
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string folder = brevik::FolderPart(std::string(buffer, static_cast<std::size_t>(n)));
#endif
    return brevik::JoinPath(folder, "");
}

#ifdef _WIN32
// The console shows what the program writes as UTF-8 while it runs; its own code page comes
// back afterwards. Output sent to a file or a pipe is UTF-8 in any case.
class Utf8Console {
  public:
    Utf8Console() : previous_(::GetConsoleOutputCP()) {
        if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        std::cout.flush();
        std::cerr.flush();
        if (previous_ != 0) ::SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    UINT previous_;
};
#endif

#ifndef _WIN32
// A standard stream that was closed when the program started gets /dev/null opened the wrong
// way round in its place. Otherwise the next file opened (an image's temporary file) would
// take its number and receive what is meant for the stream; this way every use of the closed
// stream still fails, as it would have.
void GuardClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int stand = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (stand >= 0 && stand != fd) {
            ::dup2(stand, fd);
            ::close(stand);
        }
    }
}
#endif

#ifdef BREVIK_TEST_HOOKS
// For the tests of runs that crash or meet another run: BREVIK_TEST_FOLDER_STEP=STEP:COUNT:WHAT
// ("written:3:kill", "committed:0:stop") ends the process at once, or stops it until it is
// continued, the first time a folder write reaches that point. Only brevik-cli-test-hooks, the
// tests' build of this program, hears it: the shipped brevik-cli never reads the variable.
void ObeyTestFolderStep() {
    const char* text = std::getenv("BREVIK_TEST_FOLDER_STEP");
    if (!text) return;
    const std::string step(text);
    const std::size_t first = step.find(':');
    const std::size_t second = step.find(':', first == std::string::npos ? 0 : first + 1);
    if (first == std::string::npos || second == std::string::npos) return;
    const std::string name = step.substr(0, first);
    const std::size_t count = std::strtoul(step.substr(first + 1).c_str(), nullptr, 10);
    const std::string what = step.substr(second + 1);
    const brevik::FolderWriteStep at =
        name == "written" ? brevik::FolderWriteStep::Written : brevik::FolderWriteStep::Committed;
    brevik::SetFolderWriteProbe(
        [=, done = false](brevik::FolderWriteStep reached, std::size_t n) mutable {
            if (!done && reached == at && n == count) {
                done = true;
#ifdef _WIN32
                if (what == "kill") ::TerminateProcess(::GetCurrentProcess(), 9);
#else
                ::raise(what == "kill" ? SIGKILL : SIGSTOP);
#endif
            }
            return brevik::Status{};
        });
}
#else
void ObeyTestFolderStep() {}
#endif

// The report on standard output is the command's result: one that could not be written (a
// full disk, a closed stream, a pipe gone) fails the run. Returns the exit status.
int FinishStandardOutput(int status) {
    errno = 0;
    std::cout.flush();
    int err = std::cout.fail() ? (errno ? errno : EIO) : 0;
    if (!err && std::fflush(stdout) != 0) err = errno ? errno : EIO;
#ifndef _WIN32
    // A file system may report a failed write only when the file is closed.
    if (!err && ::close(STDOUT_FILENO) != 0 && errno != EBADF) err = errno;
#endif
    if (!err) return status;
    std::cerr << "brevik-cli: write error on standard output: " << brevik::ErrorText(err) << "\n";
    std::cerr.flush();
    return status == 0 ? 1 : status;
}

}  // namespace

#ifdef _WIN32
// The command line arrives as UTF-16, so every file name survives whatever the code page.
int wmain(int argc, wchar_t** argv) {
    std::ios::sync_with_stdio(false);
    brevik::RemoveTempFilesOnSignals();
    brevik::IgnoreFileSizeSignal();
    ObeyTestFolderStep();
    Utf8Console console;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(brevik::Utf8Text(argv[i]));
    return FinishStandardOutput(brevik::RunCli(args, std::cout, std::cerr, ProgramFolder()));
}
#else
int main(int argc, char** argv) {
    GuardClosedStandardStreams();
    // A reader that goes away before the end (| head) is a write error to report and fail
    // with, as any other, not a signal that ends the run unheard.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    brevik::RemoveTempFilesOnSignals();
    brevik::IgnoreFileSizeSignal();
    ObeyTestFolderStep();
    std::vector<std::string> args(argv + 1, argv + argc);
    return FinishStandardOutput(brevik::RunCli(args, std::cout, std::cerr, ProgramFolder()));
}
#endif

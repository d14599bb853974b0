#include "cli/cli_run.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_report.h"
#include "core/io/atomic_file.h"

namespace brevik {

namespace {

// The output is the program's own standard output: "-", or a name that leads to the pipe or
// file standard output goes to (/dev/stdout, /dev/fd/1). A terminal or /dev/null is left out:
// there nothing is mixed that a reader would take apart.
bool OutputIsStandardOutput(const std::string& output) {
    if (output == kStandardOutput) return true;
#ifdef _WIN32
    return false;
#else
    struct stat standard {
    }, target{};
    return !output.empty() && ::fstat(STDOUT_FILENO, &standard) == 0 &&
           !S_ISCHR(standard.st_mode) && ::stat(output.c_str(), &target) == 0 &&
           standard.st_dev == target.st_dev && standard.st_ino == target.st_ino;
#endif
}

}  // namespace

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
           const std::string& programFolder) {
    CliArgs args = ParseCliArgs(argv);
    if (!args.usageError.empty() || !args.command) {
        return Usage(err, args.usageError.empty() ? "no command given" : args.usageError);
    }
    const CliCommand& command = *args.command;
    if (command.writesFolder && args.output == kStandardOutput) {
        return Usage(err, std::string(command.name) +
                              " writes a folder; -o - (standard output) is for one file");
    }
    // The report never goes where the output goes: a reader of the bytes would find it among
    // them. It goes to standard error instead, line for line as it would have been.
    const bool outputIsOut = !command.writesFolder && OutputIsStandardOutput(args.output);
    return command.run(args, CliIo{outputIsOut ? err : out, err, programFolder});
}

}  // namespace brevik

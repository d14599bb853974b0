#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_options.h"

// brevik-cli's commands, each one record: what it takes, what it does, and the function that
// does it. The parser, the help text (and from it the manual page and the shell completion)
// and RunCli are made from these records, so they cannot disagree.
namespace brevik {

// An option as a command takes it.
struct CliOptionUse {
    CliOption option;
    bool required = false;
    std::string_view value = {};  // what the help calls its value: "IMAGE.bin", "HZ"
};

// Whole command lines as a user types them, and what each does: the manual page's examples.
struct CliExample {
    std::string_view line;  // "brevik-cli build kit.ini -o kit.bin"
    std::string_view what;
};

// Where a command talks: out is its report (standard error when its output is standard
// output), err its messages; programFolder is where slot paths that name no file are looked up.
struct CliIo {
    std::ostream& out;
    std::ostream& err;
    const std::string& programFolder;
};

struct CliCommand {
    std::string_view name;                        // as typed: "build"
    std::vector<std::string_view> operands = {};  // the file names it takes, as the help calls them
    std::vector<CliOptionUse> options = {};       // in the order the help lists them
    std::string description = {};                 // lines of the help text, without their indent
    int (*run)(const CliArgs& args, const CliIo& io);  // the exit status
    bool writesFolder = false;       // its output is a folder, never standard output
    std::string_view notReady = {};  // what exit status 1 means for it besides a failed job
    std::vector<CliExample> examples = {};
    // An option that asks for a listing instead of the job: given, the command needs neither
    // its file names nor its other options, and does nothing else ("kit --list-map").
    std::optional<CliOption> alone = {};
};

// The commands in the order the help lists them.
const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(std::string_view name);
// --help and --version: run as commands, listed on a line of their own.
const CliCommand& CliHelpRequest();
const CliCommand& CliVersionRequest();

// The exit statuses, in the help text's order: 0 success, 1 ..., 2 a wrong command line.
struct CliExitStatus {
    int status;
    std::string meaning;  // "the job failed or was incomplete"
};
const std::vector<CliExitStatus>& CliExitStatuses();

// Every command's examples, in the order of the commands.
const std::vector<CliExample>& CliExamples();

// "brevik-cli build PROJECT.ini -o IMAGE.bin": how a command is called, optional parts in [].
std::string CliUsageLine(const CliCommand& command);
// The whole text of --help.
std::string CliHelpText();

}  // namespace brevik

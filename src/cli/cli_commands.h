#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"

// brevik-cli's commands as one table: what each takes and what it does. The parser, the help
// text (and from it the manual page and the shell completion) are made from this table, so
// they cannot disagree.
namespace brevik {

enum class CliOption {
    Output,
    Rate,
    Slot,
    Normalize,
    Pitch,
    Bank,
    Force,
    Format,
    Pattern,
    Tempo,
    Bars,
    Target,
    Encoding,
    Fade,
    Limit
};

// An option as a command takes it.
struct CliOptionUse {
    CliOption option;
    bool required = false;
    std::string_view value = {};  // what the help calls its value: "IMAGE.bin", "HZ"
};

struct CliCommand {
    std::string_view name;  // as typed: "build"
    CliArgs::Command command;
    std::vector<std::string_view> operands;  // the file names it takes, as the help calls them
    std::vector<CliOptionUse> options;       // in the order the help lists them
    std::string_view description;            // lines of the help text, without their indent
};

// The commands in the order the help lists them.
const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(std::string_view name);

// The option as typed ("--rate"; "-o" for the output, whose long form is "--output").
std::string_view CliOptionFlag(CliOption option);
// The other spelling the parser takes for the option ("--output"), or "".
std::string_view CliOptionLongFlag(CliOption option);
// True when the option is followed by a value.
bool CliOptionTakesValue(CliOption option);
// What the option does, one sentence or two: the manual page's list of options.
std::string_view CliOptionSummary(CliOption option);
// Every option, in the order the manual page lists them.
const std::vector<CliOption>& CliOptions();

// The exit statuses, in the help text's order: 0 success, 1 ..., 2 a wrong command line.
struct CliExitStatus {
    int status;
    std::string_view meaning;  // "the job failed or was incomplete"
};
const std::vector<CliExitStatus>& CliExitStatuses();

// Whole command lines as a user types them, and what each does: the manual page's examples.
struct CliExample {
    std::string_view line;  // "brevik-cli build kit.ini -o kit.bin"
    std::string_view what;
};
const std::vector<CliExample>& CliExamples();

// "brevik-cli build PROJECT.ini -o IMAGE.bin": how a command is called, optional parts in [].
std::string CliUsageLine(const CliCommand& command);
// The whole text of --help.
std::string CliHelpText();

}  // namespace brevik

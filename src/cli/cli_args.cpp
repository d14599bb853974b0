#include "cli/cli_args.h"

#include <set>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

CliArgs Fail(std::string message) {
    CliArgs args;
    args.usageError = std::move(message);
    return args;
}

CliArgs Only(const CliCommand& command) {
    CliArgs args;
    args.command = &command;
    return args;
}

// The option a word names, among those the command takes.
const CliOptionUse* OptionNamed(const CliCommand& command, const std::string& word) {
    for (const CliOptionUse& use : command.options) {
        const CliOptionRecord& record = CliOptionRecordOf(use.option);
        if (word == record.flag || (!record.longFlag.empty() && word == record.longFlag)) {
            return &use;
        }
    }
    return nullptr;
}

// The words after the command's name: its file names and options, each option at most once.
// Help asked for anywhere among them is help.
CliArgs ParseCommandWords(const CliCommand& command, const std::vector<std::string>& argv,
                          std::set<CliOption>& given) {
    const std::string& name = argv[0];
    CliArgs args;
    args.command = &command;
    bool positionalOnly = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (!positionalOnly && a == "--") {
            positionalOnly = true;
            continue;
        }
        if (!positionalOnly && (a == "-h" || a == "--help")) return Only(CliHelpRequest());
        const CliOptionUse* use = positionalOnly ? nullptr : OptionNamed(command, a);
        if (!use) {
            if (!positionalOnly && a.size() > 1 && a[0] == '-') {
                return Fail("unknown option '" + TextForMessage(a) + "' for " + name);
            }
            args.inputs.push_back(a);
            continue;
        }
        const CliOptionRecord& record = CliOptionRecordOf(use->option);
        const std::string* v = nullptr;
        if (record.kind != CliValueKind::None) v = i + 1 < argv.size() ? &argv[++i] : nullptr;
        // Both spellings of the output may be typed: the message names neither.
        if (use->option == CliOption::Output) {
            if (!v || v->empty()) return Fail(a + " needs a file name");
            if (!given.insert(use->option).second) return Fail("the output is given twice");
        } else if (!given.insert(use->option).second) {
            return Fail(a + " is given twice");
        }
        if (std::string error = TakeCliOptionValue(record, a, v, args); !error.empty()) {
            return Fail(error);
        }
    }
    return args;
}

// What the command needs and did not get: its number of file names, its required options.
std::string MissingFromCommand(const CliCommand& command, const std::string& name,
                               const CliArgs& args, const std::set<CliOption>& given) {
    if (command.alone && given.count(*command.alone)) return "";
    if (args.inputs.size() != command.operands.size()) {
        const std::size_t n = command.operands.size();
        return name + " takes " + std::to_string(n) + " file name" + (n == 1 ? "" : "s") +
               ", not " + std::to_string(args.inputs.size());
    }
    for (const CliOptionUse& use : command.options) {
        if (!use.required || given.count(use.option)) continue;
        return name + " needs " + std::string(CliOptionFlag(use.option)) + " " +
               std::string(CliOptionRecordOf(use.option).valueName);
    }
    return "";
}

}  // namespace

CliArgs ParseCliArgs(const std::vector<std::string>& argv) {
    if (argv.empty()) return Fail("no command given");
    const std::string& name = argv[0];
    if (name == "--help" || name == "-h" || name == "help") return Only(CliHelpRequest());
    if (name == "--version") {
        // Help with more words after it is still help, as with most tools; a version request
        // with more words is a mistyped command line.
        if (argv.size() > 1) return Fail("--version takes nothing after it");
        return Only(CliVersionRequest());
    }
    const CliCommand* command = FindCliCommand(name);
    if (!command) return Fail("unknown command '" + TextForMessage(name) + "'");
    std::set<CliOption> given;
    CliArgs args = ParseCommandWords(*command, argv, given);
    if (!args.usageError.empty() || args.command == &CliHelpRequest()) return args;
    if (std::string missing = MissingFromCommand(*command, name, args, given); !missing.empty()) {
        return Fail(missing);
    }
    return args;
}

}  // namespace brevik

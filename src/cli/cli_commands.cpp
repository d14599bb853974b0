/*
 * Holds brevik-cli's one table of commands and derives the rest from it: lookup by name, the help
 * and version pseudo-commands, the exit statuses, the examples and the help text. The table is
 * built once, on the first call of CliCommands, from each command's builder, and every other
 * function walks it. A command added to that list is therefore found by the parser and listed in
 * the help, and its examples and notReady text are gathered. The derived lists are function-local
 * statics, each built on first use.
 */
#include "cli/cli_commands.h"

#include "cli/cli_command_list.h"
#include "core/version.h"

namespace brevik {

const std::vector<CliCommand>& CliCommands() {
    static const std::vector<CliCommand> commands = {
        BuildCommand(),   ToWavCommand(),         VastbankCommand(),  ImportUlawCommand(),
        CheckCommand(),   SlotsCommand(),         PrepareCommand(),   LevelsCommand(),
        ExtractCommand(), InfoCommand(),          ExportCommand(),    RenderCommand(),
        BalanceCommand(), PatternToMidiCommand(), ExportKitCommand(), KitCommand(),
    };
    return commands;
}

const CliCommand* FindCliCommand(std::string_view name) {
    for (const CliCommand& command : CliCommands()) {
        // Names are compared exactly and in table order, so of two commands sharing a name only
        // the first could ever be found.
        if (command.name == name) return &command;
    }
    return nullptr;
}

const CliCommand& CliHelpRequest() {
    // Help and version carry only a name and a run function; they are not in the table, so they
    // get no usage line of their own and are listed once at the end of the help.
    static const CliCommand help{.name = "--help", .run = [](const CliArgs&, const CliIo& io) {
                                     io.out << CliHelpText();
                                     return 0;
                                 }};
    return help;
}

const CliCommand& CliVersionRequest() {
    static const CliCommand version{.name = "--version",
                                    .run = [](const CliArgs&, const CliIo& io) {
                                        io.out << "brevik-cli " << kBrevikVersion << "\n";
                                        return 0;
                                    }};
    return version;
}

const std::vector<CliExitStatus>& CliExitStatuses() {
    // Exit status 1's meaning grows one clause per command with notReady text: a command kit with
    // notReady X adds "; for kit, X".
    static const std::vector<CliExitStatus> statuses = [] {
        std::string failed = "the job failed or was incomplete";
        for (const CliCommand& command : CliCommands()) {
            if (command.notReady.empty()) continue;
            failed += "; for " + std::string(command.name) + ", " + std::string(command.notReady);
        }
        return std::vector<CliExitStatus>{
            {0, "success"}, {1, failed}, {2, "the command line is wrong"}};
    }();
    return statuses;
}

const std::vector<CliExample>& CliExamples() {
    static const std::vector<CliExample> examples = [] {
        std::vector<CliExample> all;
        for (const CliCommand& command : CliCommands()) {
            all.insert(all.end(), command.examples.begin(), command.examples.end());
        }
        return all;
    }();
    return examples;
}

std::string CliUsageLine(const CliCommand& command) {
    std::string line = "brevik-cli " + std::string(command.name);
    for (std::string_view operand : command.operands) line += " " + std::string(operand);
    for (const CliOptionUse& use : command.options) {
        std::string part(CliOptionFlag(use.option));
        const CliOptionRecord& record = CliOptionRecordOf(use.option);
        // Options with named values show their choices joined by |, other valued options show the
        // value text from the command's record, and options with no value show only their flag.
        if (record.kind == CliValueKind::Name) {
            // The names themselves, from the one list the exporter or the encoder knows.
            part += " " + CliOptionNames(record, "|");
        } else if (record.kind != CliValueKind::None) {
            part += " " + std::string(use.value);
        }
        // Required parts stand bare and optional ones in brackets, as in " -o IMAGE.bin" against "
        // [-o OUT.wav]".
        line += use.required ? " " + part : " [" + part + "]";
    }
    return line;
}

std::string CliHelpText() {
    std::string text =
        "brevik-cli: build sound EPROM images for the Kawai R100 and R50 drum machines.\n"
        "\n"
        "Usage:\n";
    for (const CliCommand& command : CliCommands()) {
        text += "  " + CliUsageLine(command) + "\n";
        std::string_view rest = command.description;
        while (!rest.empty()) {
            // Each description line gets a six-space indent; on the last line, with no newline
            // after it, find returns npos, so substr takes the rest and remove_prefix empties it,
            // ending the loop. A description ending in a newline adds no blank line.
            const std::size_t end = rest.find('\n');
            text += "      " + std::string(rest.substr(0, end)) + "\n";
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    text +=
        "  brevik-cli --help | --version\n"
        "\n"
        "Exit status:";
    for (const CliExitStatus& exit : CliExitStatuses()) {
        // The first status follows "Exit status:" after a space and the others after commas: "Exit
        // status: 0 success, 1 ..., 2 ...".
        text += (exit.status == 0 ? " " : ", ") + std::to_string(exit.status) + " " + exit.meaning;
    }
    text +=
        ".\n"
        "Output files are replaced only once they are complete; a failure leaves the old file as "
        "it was.\n"
        "extract, balance and kit write all of their files or none, and only inside their "
        "folder.\n";
    return text;
}

}  // namespace brevik

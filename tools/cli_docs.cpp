/*
 * Generates the two roff manual pages and the bash completion script for brevik-cli from the
 * command, option, exit-status, example and slot tables. Roff escapes any table text that goes
 * into the roff output, UsageRoff sets the fonts of each usage line, OptionRoff gathers for each
 * option the commands that accept it, and Header writes the title block that both pages share. The
 * completion script defines one bash function whose case on the command word sets that command's
 * options and file completion. Nothing is cached, so each call walks the tables again.
 */
#include "cli_docs.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/cli_commands.h"
#include "core/eprom/slot_table.h"
#include "core/version.h"

namespace brevik {

namespace {

// item added to a list of items with separator between them.
void Append(std::string& list, std::string_view separator, std::string_view item) {
    // The separator goes only between items: appending "a" to "" gives "a", then appending "b"
    // with ", " gives "a, b".
    if (!list.empty()) list += separator;
    list += item;
}

// Text as roff prints it: a backslash as \e, every "-" as \- (a hyphen-minus that can be
// copied back into a shell), and a line that would start with a control character kept as
// text by \&.
std::string Roff(std::string_view text) {
    // Only the first character of each line is checked for a control character. For example ".x"
    // becomes "\&.x" and "a-b\c" becomes "a\-b\ec". The "\&" is added straight to out, so its
    // backslash is not escaped again.
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// A usage line with the words a user types in bold and the rest (file names, values) in
// italics; "[", "]" and "|" stay roman.
std::string UsageRoff(const CliCommand& command) {
    // Splits the usage line at single spaces and peels at most one "[" and one "]" off each word,
    // so the font change sits inside the brackets. For example "[--flag" becomes "[\fB\-\-flag\fR"
    // and "FILE]" becomes "\fIFILE\fR]". The first word, the program name, is always bold.
    std::string out;
    const std::string line = CliUsageLine(command);
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        std::string_view word(line.data() + start, end - start);
        std::string_view open = word.starts_with('[') ? "[" : "";
        word.remove_prefix(open.size());
        std::string_view close = word.ends_with(']') ? "]" : "";
        word.remove_suffix(close.size());
        // Typed as it stands: the program, the command, an option, a --format name.
        const bool typed = start == 0 || word == command.name || word.starts_with('-') ||
                           word.find('|') != std::string_view::npos;
        if (start != 0) out += ' ';
        out += open;
        out += typed ? "\\fB" : "\\fI";
        out += Roff(word);
        out += "\\fR";
        out += close;
        // Steps past the space; after the last word, end equals the line's size, so start passes
        // it and the loop stops.
        start = end + 1;
    }
    return out;
}

// The commands that take an option, with its value's names, for the list of options.
std::string OptionRoff(CliOption option) {
    // Value names are kept once each, in the order first met, joined with "|"; command names are
    // added in table order for every use of the option. For example, commands A and B both taking
    // the value FILE give values "FILE" and commands "A, B".
    std::vector<std::string_view> valueNames;
    std::string values;
    std::string commands;
    for (const CliCommand& command : CliCommands()) {
        for (const CliOptionUse& use : command.options) {
            if (use.option != option) continue;
            Append(commands, ", ", command.name);
            if (!use.value.empty() &&
                std::find(valueNames.begin(), valueNames.end(), use.value) == valueNames.end()) {
                valueNames.push_back(use.value);
                Append(values, "|", use.value);
            }
        }
    }
    const CliOptionRecord& record = CliOptionRecordOf(option);
    // An option whose value is one of a set of names lists the whole set from its record instead
    // of the names collected from the commands.
    if (record.kind == CliValueKind::Name) values = CliOptionNames(record, "|");
    std::string head = "\\fB" + Roff(CliOptionFlag(option)) + "\\fR";
    if (!CliOptionLongFlag(option).empty()) {
        head += ", \\fB" + Roff(CliOptionLongFlag(option)) + "\\fR";
    }
    // An option that takes no value gets no italic value part; the output ends as ".TP", the flags
    // line, then "summary (A, B)".
    if (record.kind != CliValueKind::None) head += " \\fI" + Roff(values) + "\\fR";
    return ".TP\n" + head + "\n" + Roff(CliOptionSummary(option)) + " (" + Roff(commands) + ")\n";
}

std::string Header(std::string_view name, std::string_view summary) {
    std::string upper;
    // Uppercases ASCII letters only, by subtracting 32: "brevik-cli" becomes "BREVIK-CLI", which
    // Roff then turns into "BREVIK\-CLI".
    for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    // The .TH fields are title, section 1, an empty date, the source with the version, and the
    // manual's name. The NAME line has the "name \- summary" form that whatis and apropos read.
    return ".\\\" Written by brevik_make_cli_docs from brevik-cli's command table.\n"
           ".TH " +
           Roff(upper) + " 1 \"\" \"Brevik " + kBrevikVersion + "\" \"User Commands\"\n" +
           ".SH NAME\n" + Roff(name) + " \\- " + Roff(summary) + "\n";
}

std::string SlotKeys(std::string_view separator) {
    std::string keys;
    // Keys come in SlotTable order.
    for (const SoundSlot& slot : SlotTable) {
        Append(keys, separator, slot.Key);
    }
    return keys;
}

// What bash offers for an option's value, as the option's record says; the output of a
// command that writes a folder is a folder.
std::string ValueCompletion(const CliOptionRecord& record, const CliCommand& command) {
    // Files completes paths, or only folders ("_filedir -d") for the output of a command that
    // writes a folder. Words offers the record's names separated by spaces. Numbers offers every
    // integer from lowest to highest, so lowest 1 and highest 4 give '1 2 3 4'.
    switch (record.completion) {
        case CliCompletionKind::Files:
            return record.option == CliOption::Output && command.writesFolder ? "_filedir -d"
                                                                              : "_filedir";
        case CliCompletionKind::Words:
            return "COMPREPLY=($(compgen -W '" + CliOptionNames(record, " ") + "' -- \"$cur\"))";
        case CliCompletionKind::Numbers: {
            std::string numbers;
            for (int n = static_cast<int>(record.lowest); n <= static_cast<int>(record.highest);
                 ++n) {
                Append(numbers, " ", std::to_string(n));
            }
            return "COMPREPLY=($(compgen -W '" + numbers + "' -- \"$cur\"))";
        }
        case CliCompletionKind::Nothing:
            break;
    }
    // An empty string tells CliBashCompletion to write the branch without an offer.
    return "";  // a number to type: nothing to offer
}

}  // namespace

std::string CliManPage() {
    std::string page =
        Header("brevik-cli", "build sound EPROM images for the Kawai R100 and R50 drum machines");
    page += ".SH SYNOPSIS\n";
    // .br after each usage line keeps every command on its own line inside the one SYNOPSIS
    // paragraph.
    for (const CliCommand& command : CliCommands()) page += UsageRoff(command) + "\n.br\n";
    // These literals are already roff-escaped, so they do not go through Roff.
    page += "\\fBbrevik\\-cli\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n";
    page +=
        ".SH DESCRIPTION\n"
        "\\fBbrevik\\-cli\\fR does what the desktop program \\fBbrevik\\fR(1) does, from the "
        "command line and without a screen: it builds 27C400 EPROM images (524,288 bytes, 24 "
        "sounds in the machine's 12\\-bit sample code) from the WAV files a project file names, "
        "joins four of them into a 27C160 image, opens burned images for editing, checks and "
        "prepares sounds, and writes images in the forms EPROM programmers take.\n"
        ".PP\n"
        "A project file is the INI file the desktop program saves: section \\fBWAV_FILES\\fR, "
        "one key per slot, each naming a 16\\-bit mono PCM WAV file, ideally at 31250 Hz. The "
        "slot keys are " +
        Roff(SlotKeys(", ")) +
        ".\n"
        ".PP\n"
        "Messages go to standard error and name the file concerned. An output file is replaced "
        "only once it is complete, so a failed or interrupted run leaves the old file as it "
        "was.\n";
    page += ".SH COMMANDS\n";
    for (const CliCommand& command : CliCommands()) {
        page += ".TP\n" + UsageRoff(command) + "\n" + Roff(command.description) + "\n";
    }
    page += ".TP\n\\fBbrevik\\-cli \\-\\-help\\fR\nPrint the usage of every command.\n";
    page += ".TP\n\\fBbrevik\\-cli \\-\\-version\\fR\nPrint the version.\n";
    page += ".SH OPTIONS\n";
    for (CliOption option : CliOptions()) page += OptionRoff(option);
    page += ".SH EXIT STATUS\n";
    for (const CliExitStatus& exit : CliExitStatuses()) {
        page += ".TP\n.B " + std::to_string(exit.status) + "\n" + Roff(exit.meaning) + ".\n";
    }
    page += ".SH EXAMPLES\n";
    for (const CliExample& example : CliExamples()) {
        // .RS indents the example, and .nf stops filling, so the command line is printed exactly
        // as written.
        page += ".PP\n" + Roff(example.what) + "\n.PP\n.RS\n.nf\n" + Roff(example.line) +
                "\n.fi\n.RE\n";
    }
    page += ".SH SEE ALSO\n\\fBbrevik\\fR(1)\n";
    return page;
}

std::string ProgramManPage() {
    // Everything except the title block is fixed text.
    std::string page = Header("brevik", "sound EPROM image builder for Kawai R100 and R50");
    page +=
        ".SH SYNOPSIS\n"
        "\\fBbrevik\\fR [\\fIQt options\\fR] [\\fB\\-\\-\\fR] [\\fIFILE\\fR ...]\n"
        ".SH DESCRIPTION\n"
        "\\fBbrevik\\fR is a desktop program that builds sound EPROM images for the Kawai R100 "
        "and R50 drum machines. Its window holds the 24 sound slots of a 27C400 EPROM; each "
        "takes a 16\\-bit mono WAV file, ideally at 31250 Hz. File > Create BIN File writes the "
        "image (524,288 bytes) in the machine's 12\\-bit sample code; other menu items turn an "
        "image back into WAV files, join four images into one 27C160 image for the four\\-bank "
        "board, write an image byte\\-swapped, as Intel HEX or as S\\-records for a programmer "
        "with the checksums it will show, prepare any sound for a slot, show every slot's fill and "
        "level, and play a drum "
        "pattern with the kit before it is burned.\n"
        ".PP\n"
        "Each \\fIFILE\\fR opens as its menu command opens it: a project file (.ini) as File > "
        "Open Project File, an EPROM image (27C400 or 27C160, whatever its name) as Tools > "
        "Open EPROM Image for Editing, and any other file as a sound in the first empty slot, "
        "checked as Browse checks it. Projects and images open before sounds. A file "
        "manager's Open With hands files over the same way.\n"
        ".PP\n"
        "Help > User Manual PDF opens the user manual.\n"
        ".SH OPTIONS\n"
        "\\fBbrevik\\fR takes the options every Qt program takes, such as "
        "\\fB\\-platform\\fR \\fIname\\fR and \\fB\\-style\\fR \\fIname\\fR; see "
        "the Qt documentation of QApplication and QGuiApplication. \\fB\\-\\-\\fR ends the "
        "options: every argument after it names a file.\n"
        ".SH EXIT STATUS\n"
        "0 when the window is closed.\n"
        ".SH FILES\n"
        ".TP\n"
        ".I ~/Documents/Talvero/Brevik/\n"
        "The working folders Instruments, Projects and Output, made on the first start (the "
        "Documents folder is the one the desktop names), and the settings file Brevik.ini "
        "with the folders the dialogs last used.\n"
        ".TP\n"
        ".I /usr/share/brevik/Brevik.pdf\n"
        "The user manual. The program looks for it beside its executable first, then in "
        "share/brevik/ beside the folder the executable is in.\n"
        ".TP\n"
        ".I /usr/lib/brevik/brevik_player.so\n"
        "The sound player, loaded on the first Play.\n"
        ".SH EXAMPLES\n"
        ".PP\n"
        "Start the program with its window twice as large:\n"
        ".PP\n"
        ".RS\n"
        ".nf\n"
        "QT_SCALE_FACTOR=2 brevik\n"
        ".fi\n"
        ".RE\n"
        ".PP\n"
        "Open a project with two more sounds for its empty slots:\n"
        ".PP\n"
        ".RS\n"
        ".nf\n"
        "brevik kit.ini clap.wav cowbell.wav\n"
        ".fi\n"
        ".RE\n"
        ".SH SEE ALSO\n"
        "\\fBbrevik\\-cli\\fR(1), for the same work from the command line.\n";
    return page;
}

// _init_completion, from the bash-completion package, fills cur, prev, words and cword. The first
// word offers the command names plus --help and --version. Later words branch on the command:
// $prev, the word just before the cursor, picks an option's value completion and returns; a word
// starting with "-" gets the command's flags; anything else runs $files.
std::string CliBashCompletion() {
    std::string commands;
    for (const CliCommand& command : CliCommands()) {
        Append(commands, " ", command.name);
    }
    std::string script =
        "# bash completion for brevik-cli\n"
        "# Written by brevik_make_cli_docs from brevik-cli's command table.\n"
        "\n"
        "_brevik_cli()\n"
        "{\n"
        "    local cur prev words cword\n"
        "    _init_completion || return\n"
        "\n"
        "    if ((cword == 1)); then\n"
        "        COMPREPLY=($(compgen -W '" +
        commands +
        " --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "\n"
        "    local options files=_filedir\n"
        "    case ${words[1]} in\n";
    for (const CliCommand& command : CliCommands()) {
        std::string options;
        std::string values;  // what follows each of its options that takes a value
        for (const CliOptionUse& use : command.options) {
            const CliOptionRecord& record = CliOptionRecordOf(use.option);
            // "short|long" is a bash case pattern that matches either spelling of the flag.
            std::string flags(record.flag);
            if (!record.longFlag.empty()) flags += "|" + std::string(record.longFlag);
            Append(options, " ", record.flag);
            if (!record.longFlag.empty()) Append(options, " ", record.longFlag);
            // An option without a value gets no $prev branch, so the word after it completes as
            // usual.
            if (record.kind == CliValueKind::None) continue;
            const std::string offer = ValueCompletion(record, command);
            // Even with an empty offer the branch still returns, so after an option that takes a
            // typed number bash offers neither files nor flags.
            values += "                " + flags + ")\n" +
                      (offer.empty() ? "" : "                    " + offer + "\n") +
                      "                    return\n                    ;;\n";
        }
        script +=
            "        " + std::string(command.name) + ")\n            options='" + options + "'\n";
        // A command without operands clears files, so no file names are offered for it.
        if (command.operands.empty()) script += "            files=\n";
        if (!values.empty()) {
            script += "            case $prev in\n" + values + "            esac\n";
        }
        script += "            ;;\n";
    }
    // A command word not in the table matches "*" and gets no completion. The "&&" runs complete
    // only once the function has been defined.
    script +=
        "        *)\n"
        "            return\n"
        "            ;;\n"
        "    esac\n"
        "\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    [[ -n $files ]] && $files\n"
        "} &&\n"
        "    complete -F _brevik_cli brevik-cli\n";
    return script;
}

}  // namespace brevik

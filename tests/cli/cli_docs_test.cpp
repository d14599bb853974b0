#include "cli_docs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/audio/sample_encoding.h"
#include "core/eprom/image_export.h"
#include "core/eprom/slot_table.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::TempDir;

// The text a reader sees of a manual page's source: font changes and \& dropped, \- and \e as
// the characters they print. Line breaks stay.
std::string PlainText(const std::string& roff) {
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] != '\\' || i + 1 == roff.size()) {
            text += roff[i];
            continue;
        }
        const char next = roff[++i];
        if (next == 'f' && i + 1 < roff.size()) {
            ++i;  // \fB, \fI, \fR
        } else if (next == '-') {
            text += '-';
        } else if (next == 'e') {
            text += '\\';
        } else if (next != '&') {
            text += '\\';
            text += next;
        }
    }
    return text;
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// brevik-cli(1) holds what --help says of each command (usage line and description, line by
// line), every option in each spelling the parser takes, every --format name, every exit
// status and examples that are command lines the parser takes.
TEST(CliManPage, NamesEveryCommandOptionFormatAndExitStatus) {
    const std::string page = PlainText(CliManPage());
    for (const CliCommand& command : CliCommands()) {
        SCOPED_TRACE(std::string(command.name));
        EXPECT_TRUE(HasLine(page, CliUsageLine(command)));
        std::string_view rest = command.description;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            EXPECT_TRUE(HasLine(page, std::string(rest.substr(0, end)))) << rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    const std::string options = page.substr(page.find(".SH OPTIONS"));
    // Every option a command takes is among those the page describes.
    for (const CliCommand& command : CliCommands()) {
        for (const CliOptionUse& use : command.options) {
            EXPECT_NE(std::find(CliOptions().begin(), CliOptions().end(), use.option),
                      CliOptions().end())
                << command.name << " " << CliOptionFlag(use.option);
        }
    }
    for (CliOption option : CliOptions()) {
        SCOPED_TRACE(std::string(CliOptionFlag(option)));
        EXPECT_NE(options.find("\n" + std::string(CliOptionFlag(option))), std::string::npos);
        if (!CliOptionLongFlag(option).empty()) {
            EXPECT_NE(options.find(", " + std::string(CliOptionLongFlag(option))),
                      std::string::npos);
        }
        EXPECT_NE(options.find(std::string(CliOptionSummary(option))), std::string::npos);
    }
    for (std::string_view format : kExportFormatNames) {
        EXPECT_NE(options.find(std::string(format)), std::string::npos) << format;
    }
    const std::string exits = page.substr(page.find(".SH EXIT STATUS"));
    for (const CliExitStatus& exit : CliExitStatuses()) {
        EXPECT_NE(
            exits.find(".B " + std::to_string(exit.status) + "\n" + std::string(exit.meaning)),
            std::string::npos)
            << exit.status;
    }
    for (const CliExample& example : CliExamples()) {
        SCOPED_TRACE(std::string(example.line));
        EXPECT_TRUE(HasLine(page, std::string(example.line)));
        std::vector<std::string> words;
        std::string_view rest = example.line;
        while (!rest.empty()) {
            const std::size_t end = rest.find(' ');
            words.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        ASSERT_EQ(words.at(0), "brevik-cli");
        EXPECT_EQ(ParseCliArgs({words.begin() + 1, words.end()}).usageError, "");
    }
}

// The user manual's chapter on brevik-cli lists each command as --help gives its usage, and
// speaks of every option in each spelling the parser takes, every --format and --encoding name,
// and the limits a user meets first (the render's 1024 steps).
TEST(CliManual, NamesEveryCommandOptionAndLimit) {
    const std::string manual = test::ReadText(BREVIK_MANUAL_PATH);
    const std::size_t from = manual.find("## 12. The command-line tool brevik-cli");
    ASSERT_NE(from, std::string::npos);
    const std::string chapter = manual.substr(from, manual.find("\n## ", from + 1) - from);
    for (const CliCommand& command : CliCommands()) {
        EXPECT_TRUE(HasLine(chapter, "    " + CliUsageLine(command))) << CliUsageLine(command);
        EXPECT_NE(chapter.find("- `" + std::string(command.name) + "`"), std::string::npos)
            << command.name << " has no paragraph";
    }
    EXPECT_TRUE(HasLine(chapter, "    brevik-cli --help | --version"));
    for (CliOption option : CliOptions()) {
        for (std::string_view flag : {CliOptionFlag(option), CliOptionLongFlag(option)}) {
            if (flag.empty()) continue;
            EXPECT_NE(chapter.find("`" + std::string(flag)), std::string::npos)
                << flag << " is not explained";
        }
    }
    for (std::string_view name : kExportFormatNames) {
        EXPECT_NE(chapter.find("`" + std::string(name) + "`"), std::string::npos) << name;
    }
    for (std::string_view name : kEncodingNames) {
        EXPECT_NE(chapter.find("`" + std::string(name) + "`"), std::string::npos) << name;
    }
    EXPECT_NE(chapter.find("1024 steps"), std::string::npos);
    // And the desktop program's menus that do the same work.
    for (const char* item : {"Tools > Balance Levels...", "Tools > Encoding...",
                             "Tools > Kit Audition...", "Tools > Prepare Sound for Slot..."}) {
        EXPECT_NE(manual.find(std::string("**") + item + "**"), std::string::npos) << item;
    }
}

// A line of the text that roff would read as a request, or a "-" printed as a hyphen
// (copied back into a shell, an option would no longer be one), is a fault in either page.
TEST(CliManPage, OnlyItsOwnRequestsAndNoBareHyphens) {
    for (const std::string& page : {CliManPage(), ProgramManPage()}) {
        std::size_t start = 0;
        while (start < page.size()) {
            const std::size_t end = page.find('\n', start);
            const std::string line = page.substr(start, end - start);
            start = end + 1;
            SCOPED_TRACE(line);
            if (line.starts_with('.')) {
                static const std::set<std::string> requests = {".\\\"", ".TH", ".SH", ".TP",
                                                               ".PP",   ".B",  ".I",  ".br",
                                                               ".RS",   ".RE", ".nf", ".fi"};
                EXPECT_TRUE(requests.contains(line.substr(0, line.find(' '))));
            }
            EXPECT_FALSE(line.starts_with('\''));
            if (line.starts_with(".\\\"")) continue;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '-') {
                    EXPECT_TRUE(i > 0 && line[i - 1] == '\\') << i;
                }
            }
        }
    }
}

// The bash completion run as bash runs it, with bash-completion's helpers, in a folder with
// one file and one folder.
class CliCompletion : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteText(folder / "kit.ini", "");
        test::MakeFolder(folder / "out");
        test::WriteText(script, CliBashCompletion());
    }

    // The words bash offers for the command line `line` (the cursor at its end), sorted.
    std::vector<std::string> Complete(const std::string& line) {
        const std::string run = scripts / "run.sh";
        test::WriteText(run, "cd '" + folder.path() +
                                 "' || exit 9\n"
                                 ". /usr/share/bash-completion/bash_completion || exit 9\n"
                                 ". '" +
                                 script +
                                 "' || exit 9\n"
                                 "COMP_LINE='" +
                                 line +
                                 "'\n"
                                 "COMP_POINT=${#COMP_LINE}\n"
                                 "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
                                 "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
                                 "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                 "_brevik_cli brevik-cli \"${COMP_WORDS[COMP_CWORD]}\" "
                                 "\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                                 "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
        std::vector<std::string> words;
        FILE* out = ::popen(("bash --norc --noprofile '" + run + "'").c_str(), "r");
        if (!out) return {"(bash did not start)"};
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        const int status = ::pclose(out);
        if (status != 0) return {"(bash failed: " + std::to_string(status) + ")"};
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            if (end > start) words.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        std::sort(words.begin(), words.end());
        return words;
    }

    TempDir folder;   // what the command line names
    TempDir scripts;  // the completion and the script that runs it
    std::string script = scripts / "brevik-cli";
};

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

TEST_F(CliCompletion, OffersCommandsOptionsSlotKeysFormatsAndFiles) {
    std::vector<std::string> commands{"--help", "--version"};
    for (const CliCommand& command : CliCommands()) commands.emplace_back(command.name);
    std::vector<std::string> formats(std::begin(kExportFormatNames), std::end(kExportFormatNames));
    std::vector<std::string> keys, keysS;
    for (const SoundSlot& slot : SlotTable) {
        keys.emplace_back(slot.Key);
        if (slot.Key.starts_with('S')) keysS.emplace_back(slot.Key);
    }
    struct Case {
        std::string line;
        std::vector<std::string> offered;
    };
    std::vector<Case> cases = {
        {"brevik-cli ", commands},
        {"brevik-cli ex", {"export", "export-kit", "extract"}},
        {"brevik-cli export kit.bin --format ", formats},
        {"brevik-cli export kit.bin --format i", {"ihex"}},
        {"brevik-cli check a.wav --slot ", keys},
        {"brevik-cli prepare a.wav --slot S", keysS},
        {"brevik-cli extract kit.bin --bank ", {"1", "2", "3", "4"}},
        {"brevik-cli render kit.ini --tempo ", {}},
        {"brevik-cli build ", {"kit.ini", "out"}},
        {"brevik-cli build kit.ini -o ", {"kit.ini", "out"}},
        {"brevik-cli extract kit.bin -o ", {"out"}},
        {"brevik-cli slots ", {}},
    };
    // Each command offers exactly the options it takes, -o also as --output.
    for (const CliCommand& command : CliCommands()) {
        std::vector<std::string> options;
        for (const CliOptionUse& use : command.options) {
            options.emplace_back(CliOptionFlag(use.option));
            if (!CliOptionLongFlag(use.option).empty())
                options.emplace_back(CliOptionLongFlag(use.option));
        }
        cases.push_back({"brevik-cli " + std::string(command.name) + " -", options});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Complete(c.line), Sorted(c.offered));
    }
}

// After an option that takes a value, bash offers what that value is, as the option's record
// says, and never the command's options: the parser takes the next word as the value whatever
// it is. An output that is a folder offers folders alone; a switch takes no value, so the
// files come after it.
TEST_F(CliCompletion, OffersEachOptionsValueAsItsRecordSays) {
    const std::vector<std::string> files{"kit.ini", "out"};
    struct Case {
        std::string line;
        std::vector<std::string> offered;
    };
    std::vector<Case> cases = {
        {"brevik-cli build kit.ini -o -", {}},
        {"brevik-cli build kit.ini --output ", files},
        {"brevik-cli balance kit.ini --output ", {"out"}},
        {"brevik-cli render kit.ini --pattern ", files},
        {"brevik-cli render kit.ini --pattern -", {}},
        {"brevik-cli import-ulaw a.bin --rate ", {}},
        {"brevik-cli prepare a.wav --pitch -", {}},
        {"brevik-cli balance kit.ini --force ", files},
        {"brevik-cli build kit.ini --fade ", files},
    };
    for (const CliCommand& command : CliCommands()) {
        std::string line = "brevik-cli " + std::string(command.name);
        for (std::size_t i = 0; i < command.operands.size(); ++i) line += " in" + std::to_string(i);
        for (const CliOptionUse& use : command.options) {
            const CliOptionRecord& record = CliOptionRecordOf(use.option);
            if (record.kind == CliValueKind::None) continue;
            std::vector<std::string> offered;
            switch (record.completion) {
                case CliCompletionKind::Files:
                    // A folder for the output of a command that writes one; files otherwise.
                    offered = command.writesFolder && use.option == CliOption::Output
                                  ? std::vector<std::string>{"out"}
                                  : files;
                    break;
                case CliCompletionKind::Words:
                    offered.assign(record.names.begin(), record.names.end());
                    break;
                case CliCompletionKind::Numbers:
                    for (int n = static_cast<int>(record.lowest); n <= record.highest; ++n)
                        offered.push_back(std::to_string(n));
                    break;
                case CliCompletionKind::Nothing:
                    break;
            }
            cases.push_back({line + " " + std::string(record.flag) + " ", offered});
            cases.push_back({line + " " + std::string(record.flag) + " -", {}});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Complete(c.line), Sorted(c.offered));
    }
}

}  // namespace
}  // namespace brevik

#pragma once

#include <string>
#include <vector>

#include "cli/cli_commands.h"

// What the command-line tests run commands on, and which commands they run: the commands come
// from their records, so a new command is covered by its record alone (or, when it takes an
// input of a new kind, by one line in CliCommandLine).
namespace brevik::test {

// What a brevik-cli run ended with and said.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs brevik-cli in this process, its program folder one that does not exist unless given.
CliRun Cli(std::vector<std::string> args, const std::string& programFolder = "/nonexistent/");

// The files a command runs on, in one folder: a short sound, a project whose every slot names
// it, an image, a raw u-law file and a pattern.
struct CliFiles {
    std::string sound;    // k.wav
    std::string project;  // kit.ini
    std::string image;    // a.bin
    std::string raw;      // raw.bin
    std::string pattern;  // beat.txt
};

CliFiles MakeCliFiles(const std::string& folder);

// The commands whose output is one file (-o names a file, not a folder, and "-" is standard
// output), in the order the help lists them; prepare only where this build can prepare.
std::vector<const CliCommand*> OneFileWriters();

// A command line that runs `command` on the files, without -o: its name, its operands, and
// its required options other than -o with a value it takes. An operand or option it cannot
// fill fails the test, naming it.
std::vector<std::string> CliCommandLine(const CliCommand& command, const CliFiles& files);

}  // namespace brevik::test

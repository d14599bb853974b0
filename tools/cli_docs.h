#pragma once

#include <string>

// The documents made from brevik-cli's command table at build time: the two manual pages and
// the bash completion. Each is written from the same table the parser and --help use.
namespace brevik {

// brevik-cli(1): every command with its usage line and description, every option, the exit
// statuses and examples.
std::string CliManPage();

// brevik(1): the desktop program, its files and where its user manual is.
std::string ProgramManPage();

// The bash completion of brevik-cli: commands, each command's options, slot keys after
// --slot, the formats after --format, files and folders elsewhere.
std::string CliBashCompletion();

}  // namespace brevik

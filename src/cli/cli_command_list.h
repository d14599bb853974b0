#pragma once

#include "cli/cli_commands.h"

// Each command's record, made beside the function it runs; CliCommands() lists them.
namespace brevik {

CliCommand BuildCommand();
CliCommand ToWavCommand();
CliCommand VastbankCommand();
CliCommand ImportUlawCommand();
CliCommand CheckCommand();
CliCommand SlotsCommand();
CliCommand PrepareCommand();
CliCommand LevelsCommand();
CliCommand ExtractCommand();
CliCommand InfoCommand();
CliCommand ExportCommand();
CliCommand RenderCommand();
CliCommand BalanceCommand();
CliCommand PatternToMidiCommand();
CliCommand ExportKitCommand();
CliCommand KitCommand();

}  // namespace brevik

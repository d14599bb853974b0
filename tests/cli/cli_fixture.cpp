/*
 * Builds what the command-line tests run on and which commands they run, all from the command
 * records. Cli runs RunCli in this process with two string streams and returns the status with
 * everything written to each stream. MakeCliFiles writes one input of each kind into a folder.
 * OneFileWriters picks the commands that take -o and do not write a folder. CliCommandLine turns
 * one such record into arguments that point at those files. A test makes the files, walks
 * OneFileWriters, builds each line with CliCommandLine and adds its own -o.
 */
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "core/eprom/slot_table.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace brevik::test {

CliRun Cli(std::vector<std::string> args, const std::string& programFolder) {
    // Both streams are kept apart so a test can check that one of them stayed empty as well as
    // what the other said.
    std::ostringstream out, err;
    const int status = RunCli(args, out, err, programFolder);
    return {status, out.str(), err.str()};
}

CliFiles MakeCliFiles(const std::string& folder) {
    // The initializers follow CliFiles's field order: sound, project, image, raw, pattern.
    const CliFiles files{folder + "/k.wav", folder + "/kit.ini", folder + "/a.bin",
                         folder + "/raw.bin", folder + "/beat.txt"};
    // The sound comes first because every slot of the project below names it.
    WriteRampWav(files.sound, 100);
    SlotTexts texts;
    // fill gives all slots the same path, so any slot key a command line picks has a sound.
    texts.fill(files.sound);
    SaveProjectFile(files.project, texts, "");
    WriteBytes(files.image, PatternImage(1));
    WriteBytes(files.raw, {1, 2, 3});
    // One BD1 row with hits on steps 1 and 3 of four, the smallest pattern with hits.
    WriteText(files.pattern, "BD1 x.x.\n");
    return files;
}

std::vector<const CliCommand*> OneFileWriters() {
    std::vector<const CliCommand*> writers;
    for (const CliCommand& command : CliCommands()) {
#ifndef BREVIK_HAS_PREPARE
        if (command.name == "prepare") continue;  // this build cannot prepare a sound
#endif
        // A command counts as a writer when any of its option uses is Output, required or not.
        const bool writes =
            std::any_of(command.options.begin(), command.options.end(),
                        [](const CliOptionUse& use) { return use.option == CliOption::Output; });
        // Commands that write a folder are left out because their -o names a folder, not one file.
        if (writes && !command.writesFolder) writers.push_back(&command);
    }
    return writers;
}

std::vector<std::string> CliCommandLine(const CliCommand& command, const CliFiles& files) {
    // The command's name comes first, then operands in record order, then options.
    std::vector<std::string> line{std::string(command.name)};
    for (std::string_view operand : command.operands) {
        // Operands are matched by the exact placeholder text in the record; "IMAGE|PROJECT" gets
        // the project.
        if (operand == "PROJECT.ini" || operand == "IMAGE|PROJECT") {
            line.push_back(files.project);
        } else if (operand == "IMAGE.bin" || operand == "IMAGE" || operand == "FILE" ||
                   (operand.size() == 2 && operand[0] == 'B')) {  // a bank: B1 ... B4
            line.push_back(files.image);
        } else if (operand == "RAW") {
            line.push_back(files.raw);
        } else if (operand == "SOUND.wav" || operand == "IN") {
            line.push_back(files.sound);
        } else if (operand == "PATTERN") {
            line.push_back(files.pattern);
        } else {
            // ADD_FAILURE marks the test failed but lets it go on, so every unmatched operand of
            // every command is reported in one run.
            ADD_FAILURE() << command.name << ": no file for its operand " << operand
                          << " in CliCommandLine";
        }
    }
    for (const CliOptionUse& use : command.options) {
        // Optional options are left out so the line is the smallest one the command accepts; -o is
        // left to the caller.
        if (!use.required || use.option == CliOption::Output) continue;
        const CliOptionRecord& record = CliOptionRecordOf(use.option);
        line.emplace_back(record.flag);
        switch (record.kind) {
            case CliValueKind::None:
                break;
            case CliValueKind::SlotKey:
                // The first slot's key is always a key the option accepts.
                line.emplace_back(SlotTable[0].Key);
                break;
            case CliValueKind::Name:
                line.emplace_back(record.names.front());
                break;
            case CliValueKind::Whole:
            case CliValueKind::Decimal:
                // The lowest end of the option's range is a value the option takes, typed as a
                // whole number.
                line.push_back(std::to_string(static_cast<long long>(record.lowest)));
                break;
            case CliValueKind::File:
                // Pattern is the only file-valued option this can fill; any other fails the test
                // by name.
                if (use.option == CliOption::Pattern) {
                    line.push_back(files.pattern);
                } else {
                    ADD_FAILURE() << command.name << ": no file for its option " << record.flag
                                  << " in CliCommandLine";
                }
                break;
        }
    }
    return line;
}

}  // namespace brevik::test

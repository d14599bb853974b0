/*
 * Tests the export-for-programmer command by scripting the answers a ScriptedUi gives to each
 * dialog and question, then checking what was asked, the status text and the bytes written. The
 * fixture writes pattern images into the Output folder, and Export runs the command through Click
 * on the fixture's own ui and state. When brevik-cli is built in, the checksum lines of the dialog
 * label and the exported file are compared with what RunCli prints and writes for the same image.
 * The cases cover cancelling at each step, inputs that are no image, failed writes, and the format
 * and folders remembered between runs.
 */
#include "commands/export_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/eprom/image_info.h"
#include "support/command_fixture.h"
#include "support/fixtures.h"
#ifdef BREVIK_HAS_CLI
#include "cli/cli_run.h"
#endif

namespace brevik {
namespace {

using test::Expect;
using test::Message;
using test::ReadBytes;

constexpr char kCaption[] = "Brevik Export for Programmer";
// Item order matters: index 0 is the byte-swapped binary, 1 Intel HEX and 2 S-records, which is
// what `item` and `offered` in the tests count.
const std::vector<std::string> kFormatItems = {"Byte-swapped binary (.bin)", "Intel HEX (.hex)",
                                               "Motorola S-records (.s37)"};

// The choice of formats, offering `offered` first; its label (the checksums) is looked at
// where it matters.
Expect::Choice FormatQuestion(int offered, std::optional<int> answer) {
    // kAnyLabel lets the script accept any label, so each test checks the label itself where it
    // needs to; an empty `answer` plays a cancel.
    return {Expect::kAnyLabel, kFormatItems, offered, answer};
}
const Message kOverwrite{"File already exists. Overwrite?", "Confirm Overwrite", Buttons::OkCancel,
                         Icon::Warning};

class ExportCommands : public test::CommandTest {
  protected:
    // Both dialogs start here while no folder has been chosen yet, so the tests expect it as their
    // initial folder.
    std::string OutputDir() const { return appFolder() + test::Native("/Output"); }

    // A 27C400 image, or a 27C160 of four different banks, in the Output folder.
    std::string WriteImage(const std::string& name, bool vastbank = false) {
        std::vector<std::uint8_t> bytes;
        // One bank makes a 27C400 image of 524288 bytes; four banks seeded 1 to 4 make a 27C160 of
        // 2097152 bytes whose banks all differ, so a checksum per bank can be told apart.
        for (std::uint8_t bank = 1; bank <= (vastbank ? 4 : 1); ++bank) {
            const std::vector<std::uint8_t> b = test::PatternImage(bank);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        const std::string path = OutputDir() + test::Native("/" + name);
        test::WriteBytes(path, bytes);
        return path;
    }

    void Export() {
        // Runs the command on the fixture's state, whose remembered format and folders carry over
        // from one Export to the next.
        Click([&] { ExportForProgrammer(state); });
    }
};

#ifdef BREVIK_HAS_CLI
// What brevik-cli prints or writes for a command line, its exit status checked.
std::string Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    // A nonzero exit status fails the check and prints what the CLI wrote to its error stream.
    EXPECT_EQ(RunCli(args, out, err, "/nonexistent/"), 0) << err.str();
    return out.str();
}

// The checksum lines of brevik-cli info, without their indentation.
std::vector<std::string> CliChecksumLines(const std::string& image) {
    std::vector<std::string> lines;
    std::istringstream info(Cli({"info", image}));
    for (std::string line; std::getline(info, line);) {
        // The line is cut at "CRC-32 " so that indentation and any prefix drop away, leaving text
        // that can be searched for in the dialog label.
        const std::size_t at = line.find("CRC-32 ");
        if (at != std::string::npos) lines.push_back(line.substr(at));
    }
    return lines;
}
#endif

// Each case builds a fresh AppState with its own ScriptedUi, so no format is remembered yet and
// Intel HEX (item 1) is offered every time.
TEST_F(ExportCommands, TheConversationShowsTheChecksumsAndWritesWhatTheCliWrites) {
    struct Case {
        bool vastbank;
        int item;  // in the choice of formats
        const char* cliFormat;
        const char* filter;
        const char* pattern;
        const char* proposed;
    } cases[] = {
        {false, 0, "bin-swapped", "Byte-swapped binary (*.bin)", "*.bin", "kit-swapped.bin"},
        {false, 1, "ihex", "Intel HEX (*.hex)", "*.hex", "kit.hex"},
        {false, 2, "srec", "Motorola S-records (*.s37)", "*.s37", "kit.s37"},
        {true, 0, "bin-swapped", "Byte-swapped binary (*.bin)", "*.bin", "kit-swapped.bin"},
        {true, 1, "ihex", "Intel HEX (*.hex)", "*.hex", "kit.hex"},
        {true, 2, "srec", "Motorola S-records (*.s37)", "*.s37", "kit.s37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cliFormat) + (c.vastbank ? " of a 27C160" : " of a 27C400"));
        const std::string image = WriteImage("kit.bin", c.vastbank);
        const std::vector<std::uint8_t> bytes = ReadBytes(image);
        // The pattern with its leading '*' dropped gives the extension, for example "*.hex"
        // becomes "one.hex" or "vast.hex", so each case writes a file of its own.
        const std::string output =
            home / (std::string(c.vastbank ? "vast" : "one") + (c.pattern + 1));
        test::ScriptedUi ui2;
        AppState fresh{ui2};
        FormCreate(fresh, docs());
        // Startup may set status text, and clearing it leaves only the export's own line to
        // compare.
        ui2.statusTexts.clear();
        // Intel HEX offered the first time.
        ui2.Script({Expect::FileDialog{FileDialog::OpenImageForExport, image},
                    FormatQuestion(1, c.item),
                    Expect::FileDialog{FileDialog::SaveForProgrammer, output}});
        // RunCommand takes ui2 and fresh, because Click is bound to the fixture's ui and state.
        RunCommand(ui2, [&] { ExportForProgrammer(fresh); });

        // The image, from the folder images are built into.
        ASSERT_EQ(ui2.fileDialogs.size(), 2u);
        EXPECT_FALSE(ui2.fileDialogs[0].save);
        EXPECT_EQ(ui2.fileDialogs[0].title, "Choose EPROM Image to Export for a Programmer");
        EXPECT_EQ(ui2.fileDialogs[0].filters,
                  (std::vector<FileFilter>{{"EPROM BIN Files (*.BIN)", {"*.bin"}},
                                           {"All Files (*)", {"*"}}}));
        EXPECT_EQ(ui2.fileDialogs[0].initialDir, OutputDir());

        // Its checksums, then the format.
        ASSERT_EQ(ui2.choicesAsked.size(), 1u);
        const std::string& label = ui2.choicesAsked[0].first;
        // rfind with position 0 is a starts-with test: the label begins with the file name, type
        // and size, then the first checksum line.
        EXPECT_EQ(label.rfind(c.vastbank ? "kit.bin: 27C160 image, 2097152 bytes\nCRC-32 "
                                         : "kit.bin: 27C400 image, 524288 bytes\nCRC-32 ",
                              0),
                  0u)
            << label;
        EXPECT_NE(label.find(ChecksumText(bytes)), std::string::npos) << label;
#ifdef BREVIK_HAS_CLI
        // Every checksum line brevik-cli info prints, in its order: the whole file, then the
        // banks of a 27C160.
        const std::vector<std::string> cliLines = CliChecksumLines(image);
        // A 27C160 gives five lines, the whole file and then its four banks; a 27C400 gives only
        // the whole file.
        ASSERT_EQ(cliLines.size(), c.vastbank ? 5u : 1u);
        // `from` moves past each match, so every CLI line must appear after the one before it; a
        // line that is not found leaves `from` where it was, and the later lines are still
        // checked.
        std::size_t from = 0;
        for (const std::string& line : cliLines) {
            const std::size_t at = label.find(line, from);
            EXPECT_NE(at, std::string::npos) << line << "\nnot in order in\n" << label;
            if (at != std::string::npos) from = at + line.size();
        }
#endif

        // The output, named for the format, beside the image.
        const FileDialogRequest& save = ui2.fileDialogs[1];
        EXPECT_TRUE(save.save);
        EXPECT_EQ(save.title, "Choose name for the programmer's file");
        // Only the chosen format is offered in the save dialog, with its own pattern.
        EXPECT_EQ(save.filters, (std::vector<FileFilter>{{c.filter, {c.pattern}}}));
        EXPECT_EQ(save.proposedName, c.proposed);
        EXPECT_EQ(save.initialDir, OutputDir());

        // Exactly one status line: the output path, the title of the chosen format, the image name
        // and its checksums.
        EXPECT_EQ(ui2.statusTexts,
                  std::vector<std::string>{
                      "Wrote " + output + " (" +
                      std::string(ExportFormatTitle(*ExportFormatNamed(c.cliFormat))) +
                      " of kit.bin, " + ChecksumText(bytes) + ")"});
        // Busy is entered once for the write and released afterwards.
        EXPECT_EQ(ui2.busyCount, 1);
        EXPECT_EQ(ui2.busyNow, 0);
#ifdef BREVIK_HAS_CLI
        const std::string cliOutput = home / "cli.out";
        Cli({"export", image, "--format", c.cliFormat, "-o", cliOutput});
        // The GUI and the CLI export must be byte for byte the same.
        EXPECT_EQ(ReadBytes(output), ReadBytes(cliOutput));
#endif
        EXPECT_EQ(ReadBytes(image), bytes);  // the image itself untouched
        ui2.ExpectScriptUsedUp();
    }
}

// Each script ends at the step being cancelled, so ExpectScriptUsedUp proves nothing further was
// asked; "older file" is written again before every case, so an unchanged read shows no write
// happened.
TEST_F(ExportCommands, CancelAtAnyStepWritesNothing) {
    const std::string image = WriteImage("kit.bin");
    const std::string output = home / "kit.hex";
    struct Case {
        const char* step;
        std::vector<test::Exchange> script;
    } cases[] = {
        {"the image", {Expect::FileDialog{FileDialog::OpenImageForExport, std::nullopt}}},
        {"the format",
         {Expect::FileDialog{FileDialog::OpenImageForExport, image},
          FormatQuestion(1, std::nullopt)}},
        {"the output",
         {Expect::FileDialog{FileDialog::OpenImageForExport, image}, FormatQuestion(1, 1),
          Expect::FileDialog{FileDialog::SaveForProgrammer, std::nullopt}}},
        {"replacing a file",
         {Expect::FileDialog{FileDialog::OpenImageForExport, image}, FormatQuestion(1, 1),
          Expect::FileDialog{FileDialog::SaveForProgrammer, output},
          Expect::Message{kOverwrite, Answer::Cancel}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        test::WriteText(output, "older file");
        ui.Script(c.script);
        Export();
        ui.ExpectScriptUsedUp();
        EXPECT_EQ(test::ReadText(output), "older file");
        EXPECT_TRUE(ui.statusTexts.empty());
    }
    // Confirmed, the older file is replaced.
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForExport, image}, FormatQuestion(1, 1),
               Expect::FileDialog{FileDialog::SaveForProgrammer, output},
               Expect::Message{kOverwrite, Answer::Ok}});
    Export();
    // After Ok, the old text is gone and the file begins as Intel HEX, the format answered (item
    // 1).
    EXPECT_EQ(test::ReadText(output).rfind(":020000040000FA\r\n", 0), 0u);
}

TEST_F(ExportCommands, WhatIsNoImageIsNamedAndNothingIsAsked) {
    test::WavFixture wav;
    // The sample count is (ImageBytes - 44) / 2 so that, with a 44-byte header and two bytes a
    // sample, the file is as long as an image; only its content shows it is a WAV.
    wav.samples.assign((ImageBytes - 44) / 2, 7);
    test::WriteWav(home / "sound.bin", wav);
    test::WriteBytes(home / "short.bin", std::vector<std::uint8_t>(1000, 0x55));
    // A folder named like an image passes the file dialog but cannot be opened as a file.
    test::MakeFolder(home / "folder.bin");
    struct Case {
        std::string image;
        std::string said;  // the start of the message, up to the system's own words
    } cases[] = {
        {home / "missing.bin", "Operation failed. Could not open " + home / "missing.bin" + ": "},
        {home / "short.bin", "Operation failed. " + home / "short.bin" +
                                 " is 1000 bytes: an EPROM image is 524,288 bytes (27C400) or "
                                 "2,097,152 bytes (27C160)"},
        {home / "sound.bin",
         "Operation failed. " + home / "sound.bin" + " is a WAV file, not an EPROM image"},
        {home / "folder.bin", "Operation failed. Could not open " + home / "folder.bin" + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        ui.Script({Expect::FileDialog{FileDialog::OpenImageForExport, c.image},
                   Expect::Message::StartingWith(c.said, kCaption)});
        Export();
        ui.ExpectScriptUsedUp();
        EXPECT_TRUE(ui.statusTexts.empty());
    }
}

TEST_F(ExportCommands, AFailedWriteIsSaidAndTheImageNeverReplaced) {
    const std::string image = WriteImage("kit.bin");
    const std::vector<std::uint8_t> bytes = ReadBytes(image);
    struct Case {
        const char* what;
        std::string output;
        bool exists;
        int offered;  // the format chosen last time
    } cases[] = {
        {"over the image itself", image, true, 1},
        {"into a missing folder", home / "no/such/kit.hex", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Script({Expect::FileDialog{FileDialog::OpenImageForExport, image},
                   FormatQuestion(c.offered, 0),
                   Expect::FileDialog{FileDialog::SaveForProgrammer, c.output}});
        // The overwrite question comes only when the target exists; the image itself does, the
        // missing folder does not.
        if (c.exists) ui.Script({Expect::Message{kOverwrite, Answer::Ok}});
        ui.Script({Expect::Message::StartingWith(
            "Operation failed. Could not write " + c.output + ": ", kCaption)});
        Export();
        ui.ExpectScriptUsedUp();
        EXPECT_TRUE(ui.statusTexts.empty());
        // Even after Ok to overwrite the image itself, the failed write leaves the image's bytes
        // as they were.
        EXPECT_EQ(ReadBytes(image), bytes);
        EXPECT_EQ(ui.busyNow, 0);
    }
}

// The first export answers item 2, and the second is offered 2. Dialog 1 is the first save, which
// starts beside the chosen image; dialog 3 is the second save, which starts in the folder saved to
// the time before.
TEST_F(ExportCommands, TheFormatAndBothFoldersChosenAreOfferedNextTime) {
    test::MakeFolder(home / "images");
    test::MakeFolder(home / "burn");
    test::WriteBytes(home / "images/kit.bin", test::PatternImage(9));
    ui.Script({Expect::FileDialog{FileDialog::OpenImageForExport, home / "images/kit.bin"},
               FormatQuestion(1, 2),
               Expect::FileDialog{FileDialog::SaveForProgrammer, home / "burn/kit.s37"},
               Expect::FileDialog{FileDialog::OpenImageForExport, home / "images/kit.bin"},
               FormatQuestion(2, 0),
               Expect::FileDialog{FileDialog::SaveForProgrammer, std::nullopt}});
    Export();
    Export();
    ASSERT_EQ(ui.fileDialogs.size(), 4u);
    EXPECT_EQ(ui.fileDialogs[1].initialDir, home / "images");  // beside the image, first
    EXPECT_EQ(ui.fileDialogs[2].initialDir, home / "images");
    EXPECT_EQ(ui.fileDialogs[3].initialDir, home / "burn");
    // The folders of the program's other dialogs stay where they were.
    EXPECT_EQ(state.folders.OpenBIN, OutputDir());
    EXPECT_EQ(state.folders.SaveBINFile, OutputDir());
}

}  // namespace
}  // namespace brevik

/*
 * Checks the command-line front end from the outside. ParseCliArgs is checked for usage errors,
 * and each command is run in-process through the Cli helper, which returns the exit status,
 * standard output and standard error. The files a command writes are compared byte for byte with
 * what the core functions (BuildEpromImage, RenderKit, ConvertUlawFile and others) produce from
 * the same inputs. The command table from CliCommands both prints the help and drives the parser,
 * so several tests walk that table. Exit 2 means a usage error that points to --help, and exit 1
 * means the work failed or was only partly done. Tests that make inputs with libsndfile, such as
 * prepare, balance and non-WAV check, build only when BREVIK_HAS_PREPARE is defined.
 */
#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <map>
#include <sstream>
#include <tuple>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_fixture.h"
#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_info.h"
#include "core/eprom/image_to_wav.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#ifdef BREVIK_HAS_PREPARE
#include <sndfile.h>

#include "support/sound_writer.h"
#endif
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::ReadBytes;
using test::TempDir;

using test::Cli;
using test::CliRun;

// Every argument vector here must exit 2 and mention --help, because usage errors are all caught
// before any file is touched. The valid parses at the end fix where the accepted ranges lie.
TEST(CliArgs, UsageErrorsExitWith2) {
    // The bad lines cover several kinds of mistake: a missing command, operand, required option or
    // option value; too many operands; values outside their range or carrying units (24k, 7st,
    // 6dB); an option given twice, even with the same value; and an option the command does not
    // take (--force on info, --slot on balance, --limit on prepare). The last two send a
    // folder-writing command to "-".
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"build", "p.ini"},                          // no -o
        {"build", "p.ini", "-o"},                    // -o without a name
        {"build", "a.ini", "b.ini", "-o", "x.bin"},  // two projects
        {"vastbank", "1", "2", "3", "-o", "x"},      // three banks
        {"import-ulaw", "a.bin", "--rate", "9999"},
        {"import-ulaw", "a.bin", "--rate", "100000"},
        {"import-ulaw", "a.bin", "--rate", "24k"},
        {"check", "a.wav"},  // no --slot
        {"to-wav", "a.bin", "--bogus"},
        {"slots", "extra"},
        {"extract", "kit.bin"},  // no -o
        {"extract", "kit.bin", "-o", "f", "--bank", "5"},
        {"extract", "kit.bin", "-o", "f", "--bank"},
        {"export", "kit.bin", "-o", "k.hex"},  // no --format
        {"export", "kit.bin", "-o", "k.hex", "--format", "hex"},
        {"info"},
        {"info", "kit.bin", "--force"},
        // An option with a value given twice, even the same value twice.
        {"build", "p.ini", "-o", "a.bin", "--output", "b.bin"},
        {"extract", "kit.bin", "-o", "f", "--bank", "1", "--bank", "2"},
        {"export", "kit.bin", "-o", "k.hex", "--format", "ihex", "--format", "srec"},
        {"import-ulaw", "a.bin", "--rate", "31250", "--rate", "31250"},
        {"check", "a.wav", "--slot", "BD1", "--slot", "SD1"},
        {"prepare", "a.wav", "-o", "x.wav", "--slot", "BD1", "--slot", "BD1"},
        {"prepare", "a.wav", "-o", "x.wav", "--normalize", "-1", "--normalize", "-3"},
        {"--version", "extra"},
        {"render", "p.ini", "-o", "k.wav"},         // no --pattern
        {"render", "p.ini", "--pattern", "b.txt"},  // no -o
        {"render", "p.ini", "--pattern", "b.txt", "-o", "k.wav", "--tempo", "29"},
        {"render", "p.ini", "--pattern", "b.txt", "-o", "k.wav", "--tempo", "301"},
        {"render", "p.ini", "--pattern", "b.txt", "-o", "k.wav", "--tempo", "12.5"},
        {"render", "p.ini", "--pattern", "b.txt", "-o", "k.wav", "--bars", "0"},
        {"render", "p.ini", "--pattern", "b.txt", "-o", "k.wav", "--bars", "65"},
        {"prepare", "a.wav", "-o", "x.wav", "--pitch", "24.01"},
        {"prepare", "a.wav", "-o", "x.wav", "--pitch", "-25"},
        {"prepare", "a.wav", "-o", "x.wav", "--pitch", "7st"},
        {"prepare", "a.wav", "-o", "x.wav", "--pitch", "nan"},
        {"prepare", "a.wav", "-o", "x.wav", "--pitch"},
        {"balance", "p.ini"},  // no -o
        {"balance", "p.ini", "-o", "f", "--target", "1"},
        {"balance", "p.ini", "-o", "f", "--target", "-61"},
        {"balance", "p.ini", "-o", "f", "--slot", "BD1"},
        {"balance", "p.ini", "-o", "f", "--limit", "12.5"},
        {"balance", "p.ini", "-o", "f", "--limit", "-1"},
        {"balance", "p.ini", "-o", "f", "--limit", "6dB"},
        {"balance", "p.ini", "-o", "f", "--limit"},
        {"balance", "p.ini", "-o", "f", "--limit", "3", "--limit", "3"},
        {"prepare", "a.wav", "-o", "x.wav", "--limit", "3"},
        // A folder cannot go to standard output.
        {"extract", "kit.bin", "-o", "-"},
        {"balance", "p.ini", "-o", "-"},
    };
    // PrintToString puts the whole failing argument vector into the failure message, so a
    // regression shows which line slipped through.
    for (const auto& args : bad) {
        CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("--help"), std::string::npos);
    }
    // The bound rates 9999 and 100000 are rejected above, while 31250 parses to the unsigned rate
    // field.
    EXPECT_EQ(ParseCliArgs({"import-ulaw", "a.bin", "--rate", "31250"}).rate, 31250u);
    // Semitones may carry a sign and decimals.
    for (const auto& [typed, semitones] : {std::pair{"+7", 7.0}, {"-3.5", -3.5}, {"24", 24.0}}) {
        EXPECT_EQ(
            ParseCliArgs({"prepare", "a.wav", "-o", "x.wav", "--pitch", typed}).pitchSemitones,
            semitones);
    }
    // The target accepts decimals: -14.5 passes, while 1 and -61 are usage errors above.
    EXPECT_EQ(ParseCliArgs({"balance", "p.ini", "-o", "f", "--target", "-14.5"}).targetLufs, -14.5);
    EXPECT_EQ(ParseCliArgs({"balance", "p.ini", "-o", "f", "--limit", "4.5"}).limitDb, 4.5);
    // Without --limit, the limit field parses as 0, not as an unset marker.
    EXPECT_EQ(ParseCliArgs({"balance", "p.ini", "-o", "f"}).limitDb, 0);
    // "--" ends option parsing, so a file name that begins with '-' reaches the operands
    // unchanged.
    EXPECT_EQ(ParseCliArgs({"to-wav", "--", "-odd.bin"}).inputs,
              std::vector<std::string>{"-odd.bin"});
}

// Help exits 0 and names every command in the table, each as the program name followed by the
// command name.
TEST(Cli, HelpAndVersion) {
    CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const CliCommand& command : CliCommands()) {
        EXPECT_NE(help.out.find("brevik-cli " + std::string(command.name)), std::string::npos)
            << command.name;
    }
    // The version text is compared exactly, newline included. The same string is checked again
    // through the real executable, so a new version number must change both places.
    EXPECT_EQ(Cli({"--version"}).out, "brevik-cli 1.10\n");
    // Help with words after it is still help (a version request with them is not).
    EXPECT_EQ(Cli({"--help", "build"}).out, help.out);
}

// The help's usage line of every command, its placeholders filled in, is a command line the
// parser takes; leaving out a required option, or adding one the command does not take, is a
// usage error. The table that makes the help makes the parser too.
TEST(CliArgs, EveryUsageLineInTheHelpParses) {
    // The help text is captured once and searched for each command's usage line below.
    const std::string help = Cli({"--help"}).out;
    // Gives a value that passes the parser for each option that takes one. The default case gives
    // a plain file name for the output and any other value option not listed. It is only called
    // when CliOptionTakesValue is true.
    auto valueFor = [](CliOption option) -> std::string {
        switch (option) {
            case CliOption::Rate:
                return "24000";
            case CliOption::Slot:
                return "BD1";
            case CliOption::Normalize:
                return "-1";
            case CliOption::Bank:
                return "2";
            case CliOption::Format:
                return "ihex";
            case CliOption::Tempo:
                return "120";
            case CliOption::Bars:
                return "4";
            case CliOption::Pitch:
                return "-3.5";
            case CliOption::Target:
                return "-14";
            case CliOption::Encoding:
                return "nearest";
            case CliOption::Limit:
                return "6";
            case CliOption::ExportKitFormat:
                return "sfz";
            default:
                return "out.x";
        }
    };
    // SCOPED_TRACE tags each failure with the command name, because the loop covers the whole
    // table.
    for (const CliCommand& command : CliCommands()) {
        SCOPED_TRACE(std::string(command.name));
        // Each usage line must appear in the help on a line of its own, indented by two spaces.
        EXPECT_NE(help.find("  " + CliUsageLine(command) + "\n"), std::string::npos);
        // Operands get dummy names in0, in1, and so on. Only parsing is checked here, so the files
        // need not exist.
        std::vector<std::string> argv{std::string(command.name)};
        for (std::size_t i = 0; i < command.operands.size(); ++i)
            argv.push_back("in" + std::to_string(i));
        // required copies the command and its operands, and then collects only the required
        // options with their values. It is the smallest command line that should parse.
        std::vector<std::string> required = argv;
        // Options are appended in table order. By each required option, argv holds everything
        // added so far.
        for (const CliOptionUse& use : command.options) {
            std::vector<std::string> words{std::string(CliOptionFlag(use.option))};
            if (CliOptionTakesValue(use.option)) words.push_back(valueFor(use.option));
            argv.insert(argv.end(), words.begin(), words.end());
            if (use.required) required.insert(required.end(), words.begin(), words.end());
            // Without this one required option, the line is wrong.
            if (use.required) {
                // without is argv with the words of the just-added required option trimmed off. It
                // still holds every earlier option, so this checks that this one option cannot be
                // left out. For example, a command with one operand and a required output flag
                // would become just the command name and in0.
                std::vector<std::string> without(
                    argv.begin(), argv.end() - static_cast<std::ptrdiff_t>(words.size()));
                EXPECT_NE(ParseCliArgs(without).usageError, "") << use.value;
            }
        }
        // The parser must return a pointer to the table entry itself, not a copy, so the command
        // fields are compared by address.
        const CliArgs all = ParseCliArgs(argv);
        EXPECT_EQ(all.usageError, "");
        EXPECT_EQ(all.command, &command);
        EXPECT_EQ(ParseCliArgs(required).usageError, "");
        // --rate acts as a probe for "an option the command does not take". Only import-ulaw
        // accepts it, and for that command it is optional, so adding it to the required line still
        // parses.
        std::vector<std::string> extra = required;
        extra.insert(extra.end(), {"--rate", "24000"});
        const bool takesRate = command.name == "import-ulaw";
        EXPECT_EQ(ParseCliArgs(extra).usageError.empty(), takesRate);
    }
}

TEST(Cli, BuildMatchesTheImageBuilderAndReportsMissingSlots) {
    // The slot file name has a space and a non-ASCII letter, so a project path that is not plain
    // ASCII must survive saving and loading.
    TempDir dir;
    test::WriteRampWav(dir / "kick drum ä.wav", 300);
    SlotTexts texts;
    texts[0] = dir / "kick drum ä.wav";
    // Index 5 points at a missing file. The error must name that slot as SD3 and also give the
    // path that failed.
    texts[5] = dir / "missing.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");

    CliRun r = Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"});
    // Exit 1 here does not mean nothing was written: the image is still produced with the missing
    // slot. The byte comparison below depends on that.
    EXPECT_EQ(r.status, 1);  // written, but incomplete
    EXPECT_NE(r.err.find("SD3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir / "missing.wav"), std::string::npos) << r.err;

    // The reference image comes from the core builder with the same slot texts, so the CLI must
    // add nothing of its own to the file.
    ASSERT_TRUE(BuildEpromImage(dir / "expected.bin", texts, "", nullptr));
    EXPECT_EQ(ReadBytes(dir / "kit.bin"), ReadBytes(dir / "expected.bin"));

    // An empty slot text is an empty slot rather than a missing file, so the same build now exits
    // 0.
    texts[5].clear();
    SaveProjectFile(dir / "kit.ini", texts, "");
    EXPECT_EQ(Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"}).status, 0);

    // A project that does not exist exits 1, and the message names that file.
    CliRun missing = Cli({"build", dir / "nope.ini", "-o", dir / "x.bin"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nope.ini"), std::string::npos);
#ifndef _WIN32
    // On systems with /dev/full, every write to it fails, so a failed write must give exit 1 and
    // name the target rather than report success.
    CliRun full = Cli({"build", dir / "kit.ini", "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos);
#endif
}

// What build, levels and render say, and which encoder they build with: the project's
// [BUILD] Encoding unless --encoding overrides it.
TEST(Cli, BuildNamesEveryCutAndBuildsWithTheEncodingAsked) {
    // One project is rebuilt with several encodings and checked three ways: the build output, a
    // render of it, and the levels table.
    TempDir dir;
    // SD1 holds 9,216 samples (0.29 s): its sound of 57,188 samples (1.83 s) is cut.
    test::WriteRampWav(dir / "snare.wav", 57188);
    test::WriteRampWav(dir / "kick.wav", 300);
    // The pattern keys are lower case. BD1 plays on step 1 and SD1 on step 3, so the cut SD1 sound
    // is actually heard in the render.
    test::WriteText(dir / "beat.txt", "bd1 x...\nsd1 ..x.\n");
    SlotTexts texts;
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "kick.wav";
    texts[static_cast<std::size_t>(FindSlot("SD1"))] = dir / "snare.wav";
    // Builds the project file from scratch and then appends a raw BUILD section. This lets a case
    // write keys in odd letter case or give an encoding the saver would not write itself.
    auto project = [&](const std::string& build) {
        // A new file each time: a saved project keeps the sections it had.
        std::filesystem::remove(dir / "kit.ini");
        SaveProjectFile(dir / "kit.ini", texts, "");
        if (!build.empty())
            test::WriteText(dir / "kit.ini", test::ReadText(dir / "kit.ini") + build);
    };
    // The reference image for a case comes from BuildImageFromFiles with the same encoding and
    // fade settings that the CLI should pick.
    auto image = [&](SampleEncoding encoding, bool fade) {
        ImageBuildOptions options;
        options.encode = {encoding, fade};
        return BuildImageFromFiles(texts, "", nullptr, options);
    };
    // The cut line always starts the same way. Without --fade it ends with advice to run prepare
    // for that slot; with --fade it says the last 5 ms were faded instead.
    const std::string cut = "brevik-cli: SD1: cut at 0.29 s of 1.83 s (the slot holds 0.29 s)";
    const std::string advice = "; prepare --slot SD1 fades it\n";
    const std::string faded = ", faded over its last 5 ms\n";
    struct Case {
        const char* what;
        std::string build;  // the project's BUILD section
        std::vector<std::string> options;
        int status;
        std::string err;
        SampleEncoding encoding;
        bool fade;
    };
    // Section and key names match in any letter case. An unknown project encoding fails with exit
    // 1 and writes nothing, but --encoding on the command line overrides it, even when it is
    // unknown.
    const Case cases[] = {
        {"the default", "", {}, 0, cut + advice, SampleEncoding::Original, false},
        {"asked by the project",
         "[BUILD]\nEncoding=nearest\n",
         {},
         0,
         cut + advice,
         SampleEncoding::Nearest,
         false},
        {"in any case",
         "[build]\nencoding=NEAREST\n",
         {},
         0,
         cut + advice,
         SampleEncoding::Nearest,
         false},
        {"overridden",
         "[BUILD]\nEncoding=nearest\n",
         {"--encoding", "original"},
         0,
         cut + advice,
         SampleEncoding::Original,
         false},
        {"asked on the line",
         "",
         {"--encoding", "nearest", "--fade"},
         0,
         cut + faded,
         SampleEncoding::Nearest,
         true},
        {"a fade", "", {"--fade"}, 0, cut + faded, SampleEncoding::Original, true},
        {"an encoding this Brevik does not know",
         "[BUILD]\nEncoding=shaped\n",
         {},
         1,
         "brevik-cli: " + std::string(dir / "kit.ini") +
             ": [BUILD] Encoding=shaped names no encoding (original or nearest)\n",
         SampleEncoding::Original,
         false},
        {"overriding one it does not know",
         "[BUILD]\nEncoding=shaped\n",
         {"--encoding", "nearest"},
         0,
         cut + advice,
         SampleEncoding::Nearest,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project(c.build);
        // The old image is deleted first, so a failing case can show that it left no file behind.
        std::filesystem::remove(dir / "kit.bin");
        std::vector<std::string> args{"build", dir / "kit.ini", "-o", dir / "kit.bin"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // A failed build must leave no output file. The remaining checks need one, so the loop
        // moves on to the next case.
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir / "kit.bin"));
            continue;
        }
        EXPECT_EQ(r.out, "wrote " + std::string(dir / "kit.bin") + "\n");
        // The written image must equal the core build with the encoding and fade this case
        // expects.
        EXPECT_EQ(ReadBytes(dir / "kit.bin"), image(c.encoding, c.fade));

        // render hears the same image and names the same cut.
        std::vector<std::string> render{"render", dir / "kit.ini", "--pattern", dir / "beat.txt",
                                        "-o",     dir / "kit.wav"};
        // render takes --encoding but not --fade, so --fade is dropped. The render must therefore
        // match the image built without a fade.
        for (const std::string& o : c.options) {
            if (o != "--fade") render.push_back(o);
        }
        const CliRun heard = Cli(render);
        EXPECT_EQ(heard.status, 0) << heard.err;
        // render reports the same cut with the prepare advice, even in cases where build faded the
        // sound.
        EXPECT_EQ(heard.err, cut + advice);
        // The expected render decodes the slot sounds back from the image and plays the pattern at
        // the default tempo and bar count. The pattern file sets neither, and no option is passed
        // for them.
        const KitRender expected =
            *RenderKit(KitSoundsOfImage(image(c.encoding, false)),
                       *ParseKitPattern("bd1 x...\nsd1 ..x."), kDefaultTempo, kDefaultBars);
        const std::vector<std::uint8_t> wav = ReadBytes(dir / "kit.wav");
        // The output is a 44-byte WAV header followed by one 16-bit sample per rendered sample.
        // The data is read as host int16 values right after that header.
        ASSERT_EQ(wav.size(), 44 + 2 * expected.samples.size());
        EXPECT_TRUE(std::equal(expected.samples.begin(), expected.samples.end(),
                               reinterpret_cast<const std::int16_t*>(wav.data() + 44)));
    }

    // levels shows a slot as the encoder asked will play it: a sound of -16 throughout is
    // silence from the original encoder and one step of 16 bits from the nearest-level one.
    test::WavFixture quiet;
    // A level of -16 throughout is 16/32768, which is 2 to the power -11 of full scale, or about
    // -66.2 dB. levels only shows that figure when the encoder keeps the level.
    quiet.samples.assign(500, -16);
    test::WriteWav(dir / "quiet.wav", quiet);
    texts[static_cast<std::size_t>(FindSlot("BD2"))] = dir / "quiet.wav";
    project("");
    const std::string original = Cli({"levels", dir / "kit.ini"}).out;
    const std::string nearest = Cli({"levels", dir / "kit.ini", "--encoding", "nearest"}).out;
    // Finds the table row that starts with the key and a space, right after a newline, and returns
    // that row without its newline.
    auto row = [](const std::string& table, const std::string& key) {
        const std::size_t at = table.find("\n" + key + " ");
        return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
    };
    // The original encoder turns this sound into silence, so the BD2 row must not show -66.2 dB.
    // The nearest-level encoder keeps one step and shows it.
    EXPECT_EQ(row(original, "BD2").find("-66.2 dB"), std::string::npos) << original;
    EXPECT_NE(row(nearest, "BD2").find("-66.2 dB"), std::string::npos) << nearest;
    // Setting Encoding=nearest in the project must give the same levels output as passing
    // --encoding nearest on the command line.
    project("[BUILD]\nEncoding=nearest\n");
    EXPECT_EQ(Cli({"levels", dir / "kit.ini"}).out, nearest);
}

TEST(Cli, RenderPlaysThePatternWithTheKitAndNeverWritesOverItsInputs) {
    TempDir dir;
    test::WriteRampWav(dir / "kick.wav", 3000);
    SlotTexts texts;
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "kick.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    // The pattern sets its own tempo of 100 BPM, and each line has 8 steps.
    test::WriteText(dir / "beat.txt", "tempo 100\nbd1 x...x...\n");

    // With --bars 3 and no --tempo, the render must equal WriteKitRender at the pattern's tempo of
    // 100 and 3 bars.
    CliRun r = Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "a.wav",
                    "--bars", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("at 100 BPM"), std::string::npos) << r.out;
    // The expected pattern is parsed without its tempo line, because the tempo is passed to
    // WriteKitRender directly.
    const KitPattern pattern = *ParseKitPattern("bd1 x...x...");
    ASSERT_TRUE(WriteKitRender(dir / "b.wav", texts, "", pattern, 100, 3, nullptr));
    EXPECT_EQ(ReadBytes(dir / "a.wav"), ReadBytes(dir / "b.wav"));
    // --tempo wins over the pattern's own.
    ASSERT_EQ(Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "a.wav",
                   "--tempo", "140"})
                  .status,
              0);
    ASSERT_TRUE(WriteKitRender(dir / "b.wav", texts, "", pattern, 140, 2, nullptr));
    EXPECT_EQ(ReadBytes(dir / "a.wav"), ReadBytes(dir / "b.wav"));

    // A missing sound plays silence and exits 1, as build does.
    texts[static_cast<std::size_t>(FindSlot("SD1"))] = dir / "gone.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    CliRun missing =
        Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "c.wav"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("gone.wav"), std::string::npos) << missing.err;
    EXPECT_TRUE(test::Exists(dir / "c.wav"));

    // A wrong pattern names its line and writes nothing; no input is ever written over.
    test::WriteText(dir / "bad.txt", "BD1 x...\nXX9 x.\n");
    CliRun bad =
        Cli({"render", dir / "kit.ini", "--pattern", dir / "bad.txt", "-o", dir / "d.wav"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.txt: line 2: XX9 is no slot key"), std::string::npos) << bad.err;
    EXPECT_FALSE(test::Exists(dir / "d.wav"));
    // Naming any input (the project, the pattern or a slot sound) as the output is refused with
    // exit 1. Each input keeps its bytes.
    for (const std::string& input : {dir / "kit.ini", dir / "beat.txt", dir / "kick.wav"}) {
        const std::vector<std::uint8_t> before = ReadBytes(input);
        EXPECT_EQ(
            Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", input}).status, 1);
        EXPECT_EQ(ReadBytes(input), before) << input;
    }
}

// A pattern that plays nothing writes no file of silence, nor one of no length.
TEST(Cli, RenderRefusesAPatternWithoutAHitNamingTheFile) {
    // Each case has a project with one usable sound, so the only reason to refuse is that the
    // pattern has no hits.
    TempDir dir;
    test::WriteRampWav(dir / "kick.wav", 3000);
    SlotTexts texts;
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "kick.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    struct Case {
        const char* name;
        std::string pattern;  // the file's text; none for /dev/null
    };
    const Case cases[] = {
        {"empty", ""},
        {"/dev/null", ""},
        {"comments", "# to do\n\n# later\n"},
        {"tempo", "tempo 120\n"},
        {"rests", "BD1 ........\nSD1 ....\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = "/dev/null";
        if (c.name != file) {
            file = dir / "beat.txt";
            test::WriteText(file, c.pattern);
        }
        // Empty input, comments only, a tempo only, and rests only must all give the same "no
        // hits" message naming the file. Nothing goes to standard output and no WAV is written.
        const CliRun r = Cli({"render", dir / "kit.ini", "--pattern", file, "-o", dir / "k.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "brevik-cli: " + file + ": the pattern has no hits\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(test::Exists(dir / "k.wav"));
    }
}

// A pattern file's bytes reach the terminal escaped, never as commands to it, and short.
TEST(Cli, RenderQuotesAWrongPatternEscapedAndShort) {
    // An empty project is enough, because each pattern fails while it is being parsed.
    TempDir dir;
    SlotTexts none;
    SaveProjectFile(dir / "kit.ini", none, "");
    struct Case {
        std::string pattern;
        std::string said;
    };
    // Raw control bytes in a key are shown as \xNN escapes. A NUL in place of a step is reported
    // as \x00. Bytes that are not UTF-8 are shown as the replacement bytes the expectation lists.
    // A 524,288-byte key (512 times 1024) is cut to its first 256 bytes, followed by "..." and its
    // full length in bytes.
    const Case cases[] = {
        {"BD1 x.\n\x1b]2;owned\x07 x\n", "line 2: \\x1b]2;owned\\x07 is no slot key"},
        {std::string("SD1 x\0\xFF\n", 8), "line 1: a step is x (a hit) or . (a rest), not \\x00"},
        {"\xFF\xFE x\n", "line 1: \xEF\xBF\xBD\xEF\xBF\xBD is no slot key"},
        {std::string(512 * 1024, 'Q') + " x\n",
         "line 1: " + std::string(256, 'Q') + "... (524288 bytes) is no slot key"},
    };
    for (const Case& c : cases) {
        test::WriteText(dir / "beat.txt", c.pattern);
        const CliRun r =
            Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "k.wav"});
        EXPECT_EQ(r.status, 1);
        // The whole standard error is compared: one line with the program prefix, the pattern
        // path, and the message for this case.
        EXPECT_EQ(r.err, "brevik-cli: " + dir / "beat.txt" + ": " + c.said + "\n");
        // None of the raw bytes 0x1B, 0x07 or 0x00 may reach standard error. The length 3 is
        // needed so the NUL is part of the search set.
        EXPECT_EQ(r.err.find_first_of(std::string("\x1b\x07\0", 3)), std::string::npos);
    }
}

// A name is anyone's bytes too: a file named to retitle the terminal, or with bytes that are
// no UTF-8, is quoted escaped by every command, whether typed or read from a project.
TEST(Cli, PathsInMessagesAreQuotedEscaped) {
#ifdef _WIN32
    // The skip stops the test on Windows before any odd name is created.
    GTEST_SKIP() << "Windows file names hold neither control characters nor bytes of no UTF-8";
#endif
    TempDir dir;
    // odd is the raw byte sequence put into file names. shown is how every message must print
    // those same bytes.
    const std::string odd = "\x1b]2;x\x07\xFF";              // as the file system holds it
    const std::string shown = "\\x1b]2;x\\x07\xEF\xBF\xBD";  // as a message quotes it
    // A 5-byte file is not an EPROM image. info reports that, and to-wav still writes a WAV from
    // it.
    test::WriteText(dir / ("five" + odd + ".bin"), "12345");
    test::WriteRampWav(dir / ("kick" + odd + ".wav"), 3000);
    SlotTexts texts;
    // BD1 names a file with the odd bytes that does not exist. The build messages must quote that
    // name, read back from the project, in its escaped form.
    texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / ("gone" + odd + ".wav");
    SaveProjectFile(dir / "kit.ini", texts, "");
    test::WriteText(dir / "beat.txt", "BD1 x...\n");
    struct Case {
        std::vector<std::string> args;
        std::string said;  // in what the command prints
    };
    // Every kind of message that repeats a user's name is covered: paths typed on the line, the
    // command word, an option, a slot key, a path read from the project, an output path, and the
    // pattern path. Each must show the escaped form.
    const Case cases[] = {
        {{"info", dir / ("five" + odd + ".bin")},
         dir / ("five" + shown + ".bin: not an EPROM image")},
        {{"to-wav", dir / ("five" + odd + ".bin")}, "wrote " + dir / ("five" + shown + ".wav")},
        {{"brevik" + odd}, "unknown command 'brevik" + shown + "'"},
        {{"slots", "--x" + odd}, "unknown option '--x" + shown + "'"},
        {{"check", dir / ("kick" + odd + ".wav"), "--slot", "BD" + odd},
         "unknown slot 'BD" + shown + "'"},
        {{"build", dir / "kit.ini", "-o", dir / ("out" + odd + ".bin")},
         dir / ("gone" + shown + ".wav")},
        {{"build", dir / "kit.ini", "-o", dir / ("out" + odd + ".bin")},
         dir / ("out" + shown + ".bin will be faulty")},
        {{"render", dir / "kit.ini", "--pattern", dir / ("beat" + odd + ".txt"), "-o",
          dir / "k.wav"},
         "Could not open " + dir / ("beat" + shown + ".txt")},
        {{"check", dir / ("kick" + odd + ".wav"), "--slot", "BD1"},
         dir / ("kick" + shown + ".wav: fits slot BD1")},
        {{"levels", dir / ("none" + odd + ".ini")}, dir / ("none" + shown + ".ini")},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        // Both streams are searched together, because some commands report on standard output and
        // others on standard error.
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.args[0] << ": " << said;
        // No raw control byte, and no raw 0xFF byte, may appear on either stream.
        EXPECT_EQ(said.find_first_of("\x1b\x07\xFF"), std::string::npos) << c.args[0];
    }
}

TEST(Cli, RenderCountsTheHitsDroppedBeyondEightOnOneStep) {
    TempDir dir;
    // Ten slots get a sound each, enough to put more than eight hits on one step.
    SlotTexts texts;
    std::string beat;
    const char* keys[] = {"BD1",  "BD2",  "SD1",  "SD2",  "HHCL",
                          "HHOP", "TomH", "TomM", "TomL", "Clps"};
    for (const char* key : keys) {
        test::WriteRampWav(dir / (std::string(key) + ".wav"), 2000);
        texts[static_cast<std::size_t>(FindSlot(key))] = dir / (std::string(key) + ".wav");
    }
    SaveProjectFile(dir / "kit.ini", texts, "");
    struct Case {
        const char* beat;
        const char* summary;  // what the summary line ends with
    };
    // Eight hits on one step drop nothing. The expected counts for nine and ten hits are twice the
    // number of hits over eight: one extra gives 2, two extra give 4. The last case spreads the
    // hits over two steps at tempo 300, so nothing is dropped.
    const Case cases[] = {
        {"BD1 x\nBD2 x\nSD1 x\nSD2 x\nHHCL x\nHHOP x\nTomH x\nTomM x\n", " clamped to 16 bits)\n"},
        {"BD1 x\nBD2 x\nSD1 x\nSD2 x\nHHCL x\nHHOP x\nTomH x\nTomM x\nTomL x\n",
         " clamped to 16 bits, 2 hits dropped beyond 8 on one step)\n"},
        {"BD1 x\nBD2 x\nSD1 x\nSD2 x\nHHCL x\nHHOP x\nTomH x\nTomM x\nTomL x\nClps x\n",
         " clamped to 16 bits, 4 hits dropped beyond 8 on one step)\n"},
        {"tempo 300\nBD1 x.\nBD2 x.\nSD1 x.\nSD2 x.\nHHCL x.\nHHOP x.\nTomH x.\nTomM x.\nTomL .x\n",
         " clamped to 16 bits)\n"},  // on a later step it ends the oldest voice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        test::WriteText(dir / "beat.txt", c.beat);
        const CliRun r =
            Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "k.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Only the end of the summary is compared: the clamp note and, when there is one, the
        // count of dropped hits.
        const std::string end = c.summary;
        ASSERT_GE(r.out.size(), end.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
    }
}

// A slot file that is nowhere is named as the project writes it. A relative one is looked for
// beside the program too, and then both places are named; one from a root is never put
// after the program's folder.
TEST(Cli, AMissingSlotFileIsNamedAsTheProjectWritesIt) {
    // program is the folder the CLI is told it runs from, ending with the platform's separator.
    // Relative slot texts are also looked for there.
    TempDir dir;
    const std::string program = dir / "prog" + test::Native("/");
    test::MakeFolder(dir / "prog");
    // beside.wav exists only in the program folder, so the third case can only succeed by finding
    // it there.
    test::WriteRampWav(dir / "prog/beside.wav", 300);
    test::WriteRampWav(dir / "kick.wav", 300);
    test::WriteText(dir / "beat.txt", "bd1 x...\nsd1 ..x.\n");
    // The relative text uses native separators so that the expected message matches on every
    // platform.
    const std::string relative = test::Native("nowhere/snare.wav");
    struct Case {
        const char* what;
        std::string text;      // SD1's slot text
        std::string expected;  // what the failure says after "Could not open "; "" when found
    };
    // An absolute path is named as written, followed only by the system error. A relative one adds
    // the program-folder path that was also tried. A bare name found beside the program is no
    // failure at all.
    const Case cases[] = {
        {"a path from the root", dir / "nowhere/snare.wav", dir / "nowhere/snare.wav" + ": "},
        {"a relative path", relative,
         relative + ": No such file or directory, nor beside the program as " + program + relative},
        {"a bare name found beside the program", "beside.wav", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlotTexts texts;
        texts[static_cast<std::size_t>(FindSlot("BD1"))] = dir / "kick.wav";
        texts[static_cast<std::size_t>(FindSlot("SD1"))] = c.text;
        // The project is saved fresh for each case, so SD1 holds only this case's text.
        std::filesystem::remove(dir / "kit.ini");
        SaveProjectFile(dir / "kit.ini", texts, "");
        const std::vector<std::vector<std::string>> runs = {
            {"build", dir / "kit.ini", "-o", dir / "kit.bin"},
            {"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "kit.wav"},
            {"balance", dir / "kit.ini", "-o", dir / "balanced", "--force"},
        };
        for (const std::vector<std::string>& run : runs) {
            SCOPED_TRACE(run[0]);
            // The program folder is passed to Cli, so lookups beside the program go to the test
            // folder.
            const CliRun r = Cli(run, program);
            if (c.expected.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("Could not open " + c.expected), std::string::npos) << r.err;
            // The program folder must never be put in front of an absolute path, which would give
            // a joined path that does not exist.
            EXPECT_EQ(r.err.find(program + dir.path()), std::string::npos) << r.err;
        }
    }
}

// On Windows an output named like a device (aux.wav, COM1) would make no file: every writer
// refuses it, naming it. Elsewhere it is an ordinary name.
TEST(Cli, WindowsDeviceNamesAreNoOutputsThere) {
    TempDir dir;
    // MakeCliFiles writes a full set of inputs into the folder, and the check at the end expects
    // exactly those five entries.
    const test::CliFiles files = test::MakeCliFiles(dir.path());
    std::vector<std::vector<std::string>> writers;
    // Each command that writes one file gets a full command line without -o. The output is
    // appended for each target below.
    for (const CliCommand* command : test::OneFileWriters()) {
        writers.push_back(test::CliCommandLine(*command, files));
    }
    ASSERT_FALSE(writers.empty());
    std::vector<std::string> targets;
    // The device names are tried with and without an extension and in both letter cases.
    for (const char* name : {"aux.wav", "AUX.wav", "nul.wav", "COM1", "COM1.wav"}) {
        targets.push_back(dir / name);
    }
#ifdef _WIN32
    targets.push_back("aux.wav");  // in the working folder
#endif
    for (const std::vector<std::string>& writer : writers) {
        for (const std::string& target : targets) {
            SCOPED_TRACE(writer[0] + " -o " + target);
            std::vector<std::string> args = writer;
            args.insert(args.end(), {"-o", target});
            const CliRun r = Cli(args);
#ifdef _WIN32
            // On Windows, every writer must refuse these names with exit 1, name the target, and
            // print nothing to standard output.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("Could not write " + target + ": "), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
#else
            EXPECT_EQ(r.status, 0) << r.err;
            // rfind with position 0 is a prefix test, so the output must start with the "wrote"
            // line for this target.
            EXPECT_EQ(r.out.rfind("wrote " + target, 0), 0u) << r.out;
            EXPECT_TRUE(test::Exists(target));
            // Each output is removed right away, so the same target is new for the next writer and
            // the folder ends as it began.
            std::filesystem::remove(target);
#endif
        }
    }
    // After all writers ran, only the inputs are left: no command wrote anything beyond its -o
    // target.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"a.bin", "beat.txt", "k.wav", "kit.ini", "raw.bin"}));
}

TEST(Cli, ToWavVastbankAndImportWriteWhatTheCoreWrites) {
    TempDir dir;
    test::WriteBytes(dir / "a.bin", test::PatternImage(1));
    // Without -o, to-wav writes a.wav beside its input, and its bytes equal those from an explicit
    // -o.
    EXPECT_EQ(Cli({"to-wav", dir / "a.bin"}).status, 0);
    EXPECT_EQ(Cli({"to-wav", dir / "a.bin", "-o", dir / "other.wav"}).status, 0);
    EXPECT_EQ(ReadBytes(dir / "a.wav"), ReadBytes(dir / "other.wav"));
    // The WAV has the same 524,288 bytes as an image.
    EXPECT_EQ(ReadBytes(dir / "a.wav").size(), 524288u);
    // An output that names the input is refused with exit 1, and the image keeps its bytes.
    EXPECT_EQ(Cli({"to-wav", dir / "a.bin", "-o", dir / "a.bin"}).status, 1);  // its own input
    EXPECT_EQ(ReadBytes(dir / "a.bin"), test::PatternImage(1));
    // An input that is already named .wav is refused.
    EXPECT_EQ(Cli({"to-wav", dir / "a.wav"}).status, 1);  // named .wav

    // Four images of 524,288 bytes make a 2,097,152-byte bank.
    CliRun v = Cli({"vastbank", dir / "a.bin", dir / "a.bin", dir / "a.bin", dir / "a.bin", "-o",
                    dir / "v.bin"});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(ReadBytes(dir / "v.bin").size(), 2097152u);
    // One missing input among the four fails the run, and no partial bank file is written.
    CliRun vbad = Cli({"vastbank", dir / "a.bin", dir / "a.bin", dir / "gone.bin", dir / "a.bin",
                       "-o", dir / "v2.bin"});
    EXPECT_EQ(vbad.status, 1);
    EXPECT_NE(vbad.err.find("gone.bin"), std::string::npos);
    EXPECT_FALSE(test::Exists(dir / "v2.bin"));

    // Three raw bytes in a file with an upper-case extension. The default output replaces that
    // extension and becomes snare.wav.
    test::WriteBytes(dir / "snare.OBJ", {0x80, 0x00, 0xA5});
    CliRun u = Cli({"import-ulaw", dir / "snare.OBJ", "--rate", "31250"});
    EXPECT_EQ(u.status, 0) << u.err;
    ASSERT_TRUE(ConvertUlawFile(dir / "snare.OBJ", dir / "expected.wav", 31250));
    // The CLI must write exactly what ConvertUlawFile writes at the same rate.
    EXPECT_EQ(ReadBytes(dir / "snare.wav"), ReadBytes(dir / "expected.wav"));
    EXPECT_EQ(Cli({"import-ulaw", dir / "snare.OBJ", "-o", dir / "d.wav"}).status, 0);
    // Offset 24 of a canonical WAV header holds the sample rate. Without --rate, the import uses
    // 24,000 Hz.
    EXPECT_EQ(test::Le32(ReadBytes(dir / "d.wav"), 24), 24000u);
}

TEST(Cli, CheckReportsWhatBrowseWouldSay) {
    TempDir dir;
    test::WavFixture fixture;
    // A 22,050 Hz stereo file that is also longer than the slot. Each note checked below comes
    // from one of those traits.
    fixture.rate = 22050;
    fixture.channels = 2;
    fixture.samples.assign(5000, 1);
    test::WriteWav(dir / "s.wav", fixture);
    CliRun r = Cli({"check", dir / "s.wav", "--slot", "BD1"});
    // Stereo and longer than the slot: not ready for it.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("File does not report MONO or PCM"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sample rate should ideally be 31250Hz"), std::string::npos);
    EXPECT_NE(r.out.find("File is too long"), std::string::npos);
    EXPECT_NE(r.out.find("fills 100% of slot BD1"), std::string::npos);
    // An unknown slot key is a usage error, exit 2, not a failed check.
    EXPECT_EQ(Cli({"check", dir / "s.wav", "--slot", "XX"}).status, 2);
    // A typed key in any letter case; the table's own spelling is printed back.
    const struct {
        const char* typed;
        const char* key;
    } keys[] = {{"bd1", "BD1"}, {"hhcl", "HHCL"}, {"cRS1", "Crs1"}};
    for (const auto& k : keys) {
        CliRun typed = Cli({"check", dir / "s.wav", "--slot", k.typed});
        EXPECT_EQ(typed.status, 1) << k.typed << typed.err;  // not 2: the key is taken
        EXPECT_NE(typed.out.find(std::string("of slot ") + k.key + " "), std::string::npos)
            << typed.out;
    }
    // A file that does not exist is a failed check, exit 1.
    EXPECT_EQ(Cli({"check", dir / "none.wav", "--slot", "BD1"}).status, 1);
}

// After the desktop program's notes, which read offset 40 as the data size, check walks the
// chunks: the real data length against the slot, and noise for samples that are no 16-bit mono
// PCM. It exits 1 when the sound would be cut or play as noise, whatever the notes said.
TEST(Cli, CheckTellsTheRealDataLengthAndExitsOneWhenTheSoundIsNotReady) {
    using test::DataChunk;
    using test::FormatChunk;
    using test::RiffChunk;
    using test::RiffWavBytes;
    // The data chunk holds 100 bytes but its header claims 0x7FFFFFF0, which is 2,147,483,632
    // bytes. That figure appears in the expected line.
    RiffChunk lying = DataChunk(100);
    lying.sizeOverride = 0x7FFFFFF0;
    // A valid header cut to 30 bytes ends before any data chunk.
    std::vector<std::uint8_t> truncated =
        RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(4000)});
    truncated.resize(30);
    // A 30-byte LIST chunk goes before the data, so the data does not start at the usual offset.
    const std::vector<std::uint8_t> list(30, 'x');
    struct Case {
        const char* name;
        const char* key;
        std::vector<std::uint8_t> bytes;
        std::vector<SoundNote> notes;  // the desktop program's, in order
        std::string line;
        int status;
    };
    // BD1 holds 8,192 bytes, SD2 32,768 and Crs1 71,680. The crash file's 529,200 bytes are 2 s of
    // 24-bit stereo at 44.1 kHz (44,100 frames × 2 channels × 3 bytes × 2). The exit status
    // follows the chunk walk, not the notes: the lying file exits 0 despite a TooLong note, and
    // the listed file exits 1 with only a Metadata note.
    const Case cases[] = {
        {"plain.wav",
         "BD1",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16), DataChunk(4000)}),
         {},
         "data chunk: 4,000 bytes, slot holds 8,192: fits",
         0},
        {"stereo.wav",
         "SD2",
         RiffWavBytes({FormatChunk(1, 2, 44100, 16), DataChunk(8000)}),
         {SoundNote::NotMonoPcm, SoundNote::RateNot31250},
         "data chunk: 8,000 bytes, slot holds 32,768: 16-bit stereo PCM, not a slot sound: plays "
         "as noise",
         1},
        // The notes find nothing too long: offset 40 of this header is no data size.
        {"crash.wav",
         "Crs1",
         RiffWavBytes({FormatChunk(1, 2, 44100, 24, true), DataChunk(529200)}),
         {SoundNote::NotMonoPcm, SoundNote::RateNot31250, SoundNote::Metadata},
         "data chunk: 529,200 bytes, slot holds 71,680: longer than the slot; 24-bit stereo PCM, "
         "not a slot sound: plays as noise",
         1},
        {"listed.wav",
         "BD1",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16), RiffChunk{"LIST", list}, DataChunk(9000)}),
         {SoundNote::Metadata},
         "data chunk: 9,000 bytes, slot holds 8,192: longer than the slot",
         1},
        // The notes call it too long; the file holds 100 bytes, which fit.
        {"lying.wav",
         "BD1",
         RiffWavBytes({FormatChunk(1, 1, 31250, 16), lying}),
         {SoundNote::TooLong, SoundNote::Metadata},
         "data chunk: 100 bytes (its header says 2,147,483,632; the file ends first), slot holds "
         "8,192: fits",
         0},
        {"truncated.wav",
         "BD1",
         truncated,
         {SoundNote::TooLong, SoundNote::Metadata},
         "no data chunk, slot holds 8,192: no samples: silent",
         1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        test::WriteBytes(path, c.bytes);
        // The slot table row is looked up by key to get its capacity and labels for the expected
        // text.
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(FindSlot(c.key))];
        std::string expected;
        // The expected output lists each note in order, or "fits slot" when there are none. Then
        // comes the fill gauge from the file size against the capacity, and then the chunk line
        // for this case.
        for (SoundNote note : c.notes) expected += path + ": " + SoundNoteText(note) + "\n";
        if (c.notes.empty()) expected += path + ": fits slot " + std::string(slot.Key) + "\n";
        expected += path + ": fills " +
                    std::to_string(GaugePercent(c.bytes.size(), slot.CapacityBytes)) +
                    "% of slot " + std::string(slot.Key) + " " + std::string(slot.CapacityLabel) +
                    "\n" + path + ": " + c.line + "\n";
        const CliRun r = Cli({"check", path, "--slot", c.key});
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

TEST(Cli, SlotsListsAll24InScreenOrder) {
    CliRun r = Cli({"slots"});
    EXPECT_EQ(r.status, 0);
    // Row order follows the table: BD1 is listed before Chna.
    EXPECT_LT(r.out.find("BD1"), r.out.find("Chna"));
    // The Crs1 row is found by its key at the start of a line. It must hold its name, its
    // 71,680-byte capacity and the other table figures.
    std::size_t row = r.out.find("\nCrs1 ");
    ASSERT_NE(row, std::string::npos) << r.out;
    std::string line = r.out.substr(row + 1, r.out.find('\n', row + 1) - row - 1);
    for (const char* field : {"Crash 1", "71680", " 15 ", "131072", "166912"}) {
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
    }
}

#ifndef _WIN32
// Through the POSIX shell. On Windows, cli_smoke and cli_same_files_as_linux run the .exe.
TEST(Cli, RealExecutableExitStatusAndStreams) {
    TempDir dir;
    // BREVIK_CLI_PATH is the built executable. It is run through the shell, with output paths in
    // single quotes because test folders may contain spaces.
    std::string cli = BREVIK_CLI_PATH;
    EXPECT_EQ(std::system((cli + " --version > '" + dir / "v.txt" + "'").c_str()), 0);
    EXPECT_EQ(test::ReadText(dir / "v.txt"), "brevik-cli 1.10\n");
    int status = std::system((cli + " bogus 2> '" + dir / "e.txt" + "'").c_str());
    // std::system returns a wait status, so WEXITSTATUS is needed to get the exit code of 2.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(test::ReadText(dir / "e.txt").find("unknown command"), std::string::npos);
}
#endif

}  // namespace
}  // namespace brevik

#ifdef BREVIK_HAS_PREPARE
namespace brevik {
namespace {

TEST(Cli, PrepareMakesASlotSoundAndLevelsReportsEverySlot) {
    test::TempDir dir;
    test::WavFixture loud;
    loud.rate = 44100;
    loud.channels = 2;
    // One second of 44.1 kHz stereo: 88,200 interleaved samples. Each pair of samples is one
    // frame, and the square wave has 20 frames high and 20 low.
    loud.samples.assign(2 * 44100, 0);
    for (std::size_t i = 0; i < loud.samples.size(); ++i)
        loud.samples[i] = (i / 2) % 40 < 20 ? 20000 : -20000;
    test::WriteWav(dir / "stereo 44k ä.wav", loud);

    auto cli = [](std::vector<std::string> args) {
        std::ostringstream out, err;
        // Runs RunCli directly with its own streams. Passing the folder "/nonexistent/" means no
        // slot file can be found beside the program.
        int status = RunCli(args, out, err, "/nonexistent/");
        return std::make_tuple(status, out.str(), err.str());
    };
    auto [status, out, err] = cli({"prepare", dir / "stereo 44k ä.wav", "-o", dir / "bd1.wav",
                                   "--slot", "BD1", "--normalize", "-3"});
    ASSERT_EQ(status, 0) << err;
    auto wav = test::ReadBytes(dir / "bd1.wav");
    // Prepared for BD1, the file is its 8,192 bytes of samples after a 44-byte header, at a rate
    // of 31,250 Hz.
    EXPECT_EQ(wav.size(), 44u + 8192u);  // fitted to BD1
    EXPECT_EQ(test::Le32(wav, 24), 31250u);
    EXPECT_EQ(std::get<0>(cli({"prepare", dir / "missing.aiff", "-o", dir / "x.wav"})), 1);
    // An unknown slot key exits 2, like a usage error, while a missing input file exits 1.
    EXPECT_EQ(std::get<0>(cli({"prepare", dir / "bd1.wav", "-o", dir / "x.wav", "--slot", "Nope"})),
              2);
    // A key typed in small letters fits to that slot all the same.
    const auto typed =
        cli({"prepare", dir / "stereo 44k ä.wav", "-o", dir / "hh.wav", "--slot", "hhop"});
    ASSERT_EQ(std::get<0>(typed), 0) << std::get<2>(typed);
    // The key typed in lower case fits HHOP's 45,056 bytes.
    EXPECT_EQ(test::ReadBytes(dir / "hh.wav").size(), 44u + 45056u);
    EXPECT_EQ(
        std::get<0>(cli({"prepare", dir / "bd1.wav", "-o", dir / "x.wav", "--normalize", "3"})), 2);

    SlotTexts texts;
    texts[FindSlot("BD1")] = dir / "bd1.wav";
    texts[FindSlot("SD1")] = dir / "stereo 44k ä.wav";
    texts[FindSlot("Chna")] = dir / "gone.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    auto [lstatus, lout, lerr] = cli({"levels", dir / "kit.ini"});
    // levels exits 1 because Chna's file is missing, but it still prints a row for every slot.
    EXPECT_EQ(lstatus, 1);  // a missing file
    auto line = [&](const std::string& key) {
        std::size_t at = lout.find("\n" + key + " ");
        return at == std::string::npos ? std::string()
                                       : lout.substr(at + 1, lout.find('\n', at + 1) - at - 1);
    };
    // BD1, prepared at -3, fills its slot and peaks at -3.0 dB. SD1 is the raw stereo 44.1 kHz
    // file and lists all three problems. BD2 has no text and shows as empty.
    EXPECT_NE(line("BD1").find("100%"), std::string::npos) << lout;
    EXPECT_NE(line("BD1").find("-3.0 dB"), std::string::npos) << lout;
    EXPECT_NE(line("SD1").find("not mono 16-bit PCM, not 31250 Hz, longer than the slot"),
              std::string::npos)
        << lout;
    EXPECT_NE(line("Chna").find("missing file"), std::string::npos) << lout;
    EXPECT_NE(line("BD2").find("(empty)"), std::string::npos) << lout;

    // An octave up: half as long.
    const auto pitched =
        cli({"prepare", dir / "stereo 44k ä.wav", "-o", dir / "up.wav", "--pitch", "+12"});
    ASSERT_EQ(std::get<0>(pitched), 0) << std::get<2>(pitched);
    // One second shifted up an octave lasts 0.5 s: 15,625 samples at 31,250 Hz, which is 31,250
    // bytes after the header. The 8-byte tolerance allows for resampler rounding.
    EXPECT_NEAR(double(test::ReadBytes(dir / "up.wav").size()), 44 + 31250, 8);
}

// What prepare tells on standard error, with the file written all the same: samples clamped
// to 16 bits and how to keep them, and a cut to fit the slot.
TEST(Cli, PrepareTellsWhatItClippedAndCut) {
    test::TempDir dir;
    // At 31250 Hz nothing is resampled: the samples over full scale are exactly these two.
    test::WriteSound(dir / "hot.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 31250, 1,
                     {0.5f, 1.25f, -1.1f, 0.3f});
    // A full-scale square wave at 44.1 kHz: resampling overshoots at its edges.
    std::vector<float> square(44100 * 3);
    // The square wave changes every 50 samples over 3 s. Its edges make the resampler overshoot
    // full scale.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? -1.0f : 0.99997f;
    test::WriteSound(dir / "square.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, square);
    test::WriteSound(dir / "quiet.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1,
                     test::Sine(440, 0.3, 44100, 1, 0.2));
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after "prepare IN -o OUT"
        const char* input;
        std::vector<std::string> err;  // the lines expected, each as a whole or as a part
        bool whole;
    };
    // Two samples exceed full scale in hot.wav, and the louder is 1.25, which is 20·log10(1.25) ≈
    // 1.9 dB over. Crs1's 71,680 bytes are 35,840 samples, or 1.15 s at 31,250 Hz. BD1's 8,192
    // bytes are 4,096 samples, or 0.13 s. HHOP's 45,056 bytes hold the 0.20 s sound whole, so
    // nothing is said.
    const Case cases[] = {
        {"two samples over full scale",
         {},
         "hot.wav",
         {"brevik-cli: " + dir / "hot.wav" +
          ": 2 samples clipped, the loudest 1.9 dB over full scale; --normalize -1 keeps every "
          "sample whole"},
         true},
        {"normalised, nothing clips", {"--normalize", "-1"}, "hot.wav", {}, true},
        {"resampling overshoot",
         {},
         "square.flac",
         {"brevik-cli: " + dir / "square.flac" + ": ", " samples clipped, the loudest ",
          " dB over full scale; --normalize -1 keeps every "
          "sample whole\n"},
         false},
        {"cut to fit and clipped",
         {"--slot", "crs1"},
         "square.flac",
         {"brevik-cli: " + dir / "square.flac" +
              ": cut to 1.15 s of 3.00 s to fit slot Crs1 (faded out over the last 5 ms)\n",
          " samples clipped, the loudest "},
         false},
        {"cut to fit, quiet",
         {"--slot", "BD1"},
         "quiet.ogg",
         {"brevik-cli: " + dir / "quiet.ogg" +
          ": cut to 0.13 s of 0.20 s to fit slot BD1 (faded out over the last 5 ms)"},
         true},
        {"short enough for the slot", {"--slot", "HHOP"}, "quiet.ogg", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"prepare", dir / c.input, "-o", dir / "out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The output is deleted first, so its presence shows that this run wrote it.
        std::filesystem::remove(dir / "out.wav");
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(test::Exists(dir / "out.wav"));
        EXPECT_EQ(r.out, "wrote " + dir / "out.wav" + "\n");
        // Whole cases compare standard error exactly. The others only look for each part, because
        // the overshoot count and level depend on the resampler.
        if (c.whole) {
            std::string expected;
            for (const std::string& line : c.err) expected += line + "\n";
            EXPECT_EQ(r.err, expected);
        } else {
            for (const std::string& part : c.err) {
                EXPECT_NE(r.err.find(part), std::string::npos) << part << "\nin:\n" << r.err;
            }
        }
    }
}

// check keeps the desktop program's notes, judged as if every file were a WAV file, and after
// them says what a file that is no WAV file is, with the prepare command that makes a slot
// sound of it.
TEST(Cli, CheckSaysWhatAFileThatIsNoWavFileIsAndHowToPrepareIt) {
    test::TempDir dir;
    // The tone is written four times, as FLAC, AIFF, Ogg and 24-bit WAV, which covers "not a WAV
    // file" and "a WAV file in another form".
    const std::vector<float> tone = test::Sine(440, 0.3, 44100, 2, 0.1);
    test::WriteSound(dir / "kick.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, tone);
    test::WriteSound(dir / "my snare.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000, 1,
                     test::Sine(440, 0.3, 48000, 1, 0.1));
    test::WriteSound(dir / "hat.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2,
                     test::Sine(440, 0.3, 22050, 2, 0.1));
    test::WriteSound(dir / "wide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, tone);
    test::WriteText(dir / "notes.txt", "not a sound at all");
    // ready.wav is a prepare of kick.flac, so the last case shows a prepared file passing the
    // check.
    ASSERT_EQ(Cli({"prepare", dir / "kick.flac", "-o", dir / "ready.wav"}).status, 0);
    struct Case {
        const char* file;
        const char* key;
        std::string chunks;  // the line on the data chunk, after the notes and the fill
        std::string after;   // the line after that, "" for none
        int status;
    };
    // The suggested output goes beside the input as the name stem, then the slot key, then 31250.
    // A path with a space is single-quoted in the command shown, and a lower-case key is printed
    // in the table's spelling. 26,460 bytes are 4,410 frames of 24-bit stereo, and 6,250 bytes are
    // 3,125 mono 16-bit samples.
    const Case cases[] = {
        {"kick.flac", "BD1",
         "no data chunk, slot holds 8,192: no WAV file, not a slot sound: plays as noise",
         "FLAC sound, 44100 Hz stereo, not a WAV file; brevik-cli prepare " + dir / "kick.flac" +
             " --slot BD1 -o " + dir / "kick_BD1_31250.wav" + " turns it into a slot sound",
         1},
        {"my snare.aiff", "sd2",
         "no data chunk, slot holds 32,768: no WAV file, not a slot sound: plays as noise",
         "AIFF sound, 48000 Hz mono, not a WAV file; brevik-cli prepare '" + dir / "my snare.aiff" +
             "' --slot SD2 -o '" + dir / "my snare_SD2_31250.wav" + "' turns it into a slot sound",
         1},
        {"hat.ogg", "HHOP",
         "no data chunk, slot holds 45,056: no WAV file, not a slot sound: plays as noise",
         "OGG sound, 22050 Hz stereo, not a WAV file; brevik-cli prepare " + dir / "hat.ogg" +
             " --slot HHOP -o " + dir / "hat_HHOP_31250.wav" + " turns it into a slot sound",
         1},
        // Shorter than the 44 bytes the image builder skips: nothing of it is played.
        {"notes.txt", "BD1", "no data chunk, slot holds 8,192: no samples: silent",
         "not a WAV file, nor a sound this build can read", 1},
        // A WAV file in another form: the notes and the chunks say so, nothing is added.
        {"wide.wav", "BD1",
         "data chunk: 26,460 bytes, slot holds 8,192: longer than the slot; 24-bit stereo PCM, "
         "not a slot sound: plays as noise",
         "", 1},
        {"ready.wav", "BD1", "data chunk: 6,250 bytes, slot holds 8,192: fits", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir / c.file;
        // Keys here are typed in lower case, so the slot is looked up ignoring case.
        const SoundSlot& slot = SlotTable[static_cast<std::size_t>(FindSlotIgnoringCase(c.key))];
        // The desktop program's notes, exactly as Browse would show them, come first.
        std::string expected;
        // The notes come from the same header check the desktop program uses, judged on the file
        // as it is, whatever its format.
        const SoundHeaderCheck check = CheckSoundHeader(path, slot.CapacityBytes);
        for (const SoundNote note : check.notes) {
            expected += path + ": " + SoundNoteText(note) + "\n";
        }
        if (check.notes.empty()) expected += path + ": fits slot " + std::string(slot.Key) + "\n";
        expected +=
            path + ": fills " + std::to_string(GaugePercent(FileSizeOf(path), slot.CapacityBytes)) +
            "% of slot " + std::string(slot.Key) + " " + std::string(slot.CapacityLabel) + "\n";
        expected += path + ": " + c.chunks + "\n";
        if (!c.after.empty()) expected += path + ": " + c.after + "\n";
        const CliRun r = Cli({"check", path, "--slot", c.key});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, expected);
    }
}

// Balance writes the folder and says per slot what it did; a second run without --force finds
// the files in the way and changes nothing.
TEST(Cli, BalanceWritesEqualLoudnessAndReportsEverySlot) {
    test::TempDir dir;
    test::WavFixture quiet, loud;
    // quiet swings ±900 and loud ±28,000, both as square waves of 6,000 samples, so their loudness
    // differs widely.
    for (std::size_t i = 0; i < 6000; ++i) {
        quiet.samples.push_back(static_cast<std::int16_t>((i / 30) % 2 ? 900 : -900));
        loud.samples.push_back(static_cast<std::int16_t>((i / 7) % 2 ? 28000 : -28000));
    }
    test::WriteWav(dir / "quiet.wav", quiet);
    test::WriteWav(dir / "loud.wav", loud);
    SlotTexts texts;
    texts[FindSlot("SD1")] = dir / "quiet.wav";
    texts[FindSlot("Shak")] = dir / "loud.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    const std::string folder = dir / "kit_balanced";

    CliRun r = Cli({"balance", dir / "kit.ini", "-o", folder});
    ASSERT_EQ(r.status, 0) << r.err;
    // The folder gets one WAV per filled slot, named by slot key, and a project file with the
    // input project's name.
    EXPECT_EQ(test::Entries(folder), (std::vector<std::string>{"SD1.wav", "Shak.wav", "kit.ini"}));
    EXPECT_NE(r.out.find("wrote " + folder + "/kit.ini"), std::string::npos) << r.out;
    for (const char* key : {"SD1", "Shak"}) {
        // Each balanced slot gets one line on standard error with its loudness and gain.
        const std::size_t at = r.err.find(std::string("brevik-cli: ") + key + ": ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(line.find(" LUFS, gain "), std::string::npos) << line;
        EXPECT_NE(line.find(" dB, "), std::string::npos) << line;
    }
    const auto written = test::ReadBytes(folder + "/SD1.wav");

    // A second run finds the files from the first one and exits 1, telling the user about --force.
    // With --force, it writes the same bytes again.
    CliRun again = Cli({"balance", dir / "kit.ini", "-o", folder});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_EQ(Cli({"balance", dir / "kit.ini", "-o", folder, "--force"}).status, 0);
    EXPECT_EQ(test::ReadBytes(folder + "/SD1.wav"), written);

    // A target the quiet sound cannot reach names it, and still succeeds.
    CliRun high = Cli({"balance", dir / "kit.ini", "-o", folder, "--force", "--target", "0"});
    EXPECT_EQ(high.status, 0) << high.err;
    EXPECT_NE(high.err.find("SD1 (" + (dir / "quiet.wav") + ") cannot reach 0.0 LUFS"),
              std::string::npos)
        << high.err;
}

// What balance says, as a meter would read the sounds it wrote: per slot raised or lowered as
// the gain's sign says, on standard output how many sounds reached the loudness and the spread
// after (the quietest and loudest of the per-slot figures), never a "-0.0".
TEST(Cli, BalanceSaysWhatTheSoundsReached) {
    test::TempDir dir;
    // Makes 6,000 samples of a square wave with the given amplitude, flipping every halfPeriod
    // samples.
    auto square = [](std::int16_t amplitude, std::size_t halfPeriod) {
        std::vector<std::int16_t> s;
        for (std::size_t i = 0; i < 6000; ++i) {
            s.push_back(static_cast<std::int16_t>((i / halfPeriod) % 2 ? amplitude : -amplitude));
        }
        return s;
    };
    // A hi-hat of full-scale clicks over quiet noise: its peak keeps it from being raised at
    // all, and it must come down a little to get under the ceiling.
    std::vector<std::int16_t> clicks(4000);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        // Low noise between -300 and 300, plus one sample at each end of full scale. The peaks
        // limit the gain, while the loudness stays low.
        clicks[i] = static_cast<std::int16_t>((i * 7919 % 601) - 300);
    }
    clicks[10] = 32767;
    clicks[1500] = -32768;
    const std::map<std::string, std::vector<std::int16_t>> sounds = {
        {"quiet", square(900, 30)},
        {"loud", square(28000, 7)},
        {"clicks", clicks},
        {"silent", std::vector<std::int16_t>(3000, 0)},
    };
    for (const auto& [name, samples] : sounds) {
        test::WavFixture wav;
        wav.samples = samples;
        test::WriteWav(dir / (name + ".wav"), wav);
    }
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> slots;  // key, sound
        std::vector<std::string> options;
        std::string summary;                 // the line on standard output before "wrote"
        std::vector<std::string> saidOnErr;  // parts of standard error
    };
    // The summary says how many sounds reached the target and gives the spread afterwards. A
    // single sound gets "plays at" instead of a span. A silent sound is left unchanged and counted
    // apart. A target of -0 prints as 0.0.
    const Case cases[] = {
        {"the highest common level",
         {{"SD1", "quiet"}, {"Shak", "loud"}},
         {},
         "reached by all 2 sounds; after balancing the sounds span ",
         {}},
        {"a target the quiet sound cannot reach",
         {{"SD1", "quiet"}, {"Shak", "loud"}},
         {"--target", "-3"},
         "loudness -3.0 LUFS reached by 1 of 2 sounds; after balancing the sounds span ",
         {"SD1 (" + (dir / "quiet.wav") +
          ") cannot reach -3.0 LUFS without a peak above "
          "-0.3 dBFS; raised "}},
        {"a sound that cannot reach it and is lowered says so",
         {{"HHCL", "clicks"}, {"BD1", "loud"}},
         {"--target", "-20"},
         "loudness -20.0 LUFS reached by 1 of 2 sounds; after balancing the sounds span ",
         {"HHCL (" + (dir / "clicks.wav") +
          ") cannot reach -20.0 LUFS without a peak above "
          "-0.3 dBFS; lowered 0."}},
        {"one sound and a silent one",
         {{"BD1", "loud"}, {"SD1", "silent"}},
         {"--target", "-20"},
         "loudness -20.0 LUFS reached by 1 of 1 sound; after balancing it plays at -20.0 LUFS; 1 "
         "silent sound is left as it is",
         {"brevik-cli: SD1: silent, left as it is\n"}},
        {"only silence",
         {{"BD1", "silent"}},
         {},
         "no sound could be balanced: the only sound is silent",
         {}},
        {"only silence, twice",
         {{"BD1", "silent"}, {"SD1", "silent"}},
         {"--target", "-14"},
         "no sound could be balanced: every sound is silent",
         {}},
        {"a target of minus zero",
         {{"SD1", "quiet"}, {"Shak", "loud"}},
         {"--target", "-0"},
         "loudness 0.0 LUFS reached by 0 of 2 sounds; after balancing the sounds span ",
         {"SD1 (" + (dir / "quiet.wav") + ") cannot reach 0.0 LUFS without a peak above "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotTexts texts;
        for (const auto& [key, sound] : c.slots)
            texts[FindSlot(key)] = dir / (std::string(sound) + ".wav");
        SaveProjectFile(dir / "kit.ini", texts, "");
        // --force lets each case write over the previous case's folder.
        std::vector<std::string> args = {"balance", dir / "kit.ini", "-o", dir / "out", "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The summary is everything on standard output before the "wrote" line for the new
        // project.
        const std::size_t wrote = r.out.find("wrote " + (dir / "out/kit.ini") + "\n");
        ASSERT_NE(wrote, std::string::npos) << r.out;
        const std::string summary = r.out.substr(0, wrote);
        EXPECT_NE(summary.find(c.summary), std::string::npos) << summary;
        for (const std::string& part : c.saidOnErr) {
            EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
        }
        // No figure may print as a negative zero, whatever the rounding.
        EXPECT_EQ((r.out + r.err).find("-0.0"), std::string::npos) << r.out << r.err;

        // The span is the lowest and highest loudness after of the slots, as listed per slot.
        double lowest = HUGE_VAL, highest = -HUGE_VAL;
        std::istringstream lines(r.err);
        // Reads each slot line. The number right after " dB, " is the loudness after balancing.
        // Lines saying a sound cannot reach the target are skipped.
        for (std::string line; std::getline(lines, line);) {
            const std::size_t gain = line.find(" dB, ");
            if (gain == std::string::npos || line.find(" cannot reach ") != std::string::npos) {
                continue;
            }
            const double after = std::stod(line.substr(gain + 5));
            lowest = std::min(lowest, after);
            highest = std::max(highest, after);
        }
        // When the summary gives a span, it must equal the lowest to highest of those figures, to
        // one decimal place, with their absolute difference in LU.
        if (c.summary.find(" span ") != std::string::npos) {
            std::ostringstream span;
            // The spread is the difference of the figures shown.
            span << std::fixed << std::setprecision(1) << lowest << " to " << highest << " LUFS ("
                 << std::abs(highest - lowest) << " LU)";
            EXPECT_NE(summary.find("span " + span.str()), std::string::npos) << summary << r.err;
        }
    }
}

// Dither and a lone 1 are below -70 LUFS: each is named on standard error with its loudness,
// copied unchanged, and the other sounds are balanced as if it were not there.
TEST(Cli, BalanceCountsSoundsBelowTheFloorAsSilence) {
    test::TempDir dir;
    test::WavFixture quiet, loud, dither, lone;
    // A fixed-seed linear congruential step. Its top bit picks +1 or -1 for each dither sample, so
    // the file is the same on every run.
    std::uint32_t seed = 9;
    for (std::size_t i = 0; i < 6000; ++i) {
        quiet.samples.push_back(static_cast<std::int16_t>((i / 30) % 2 ? 900 : -900));
        loud.samples.push_back(static_cast<std::int16_t>((i / 7) % 2 ? 28000 : -28000));
        seed = seed * 1664525u + 1013904223u;
        dither.samples.push_back(static_cast<std::int16_t>(seed >> 31 ? 1 : -1));
    }
    // One sample of 1 among 3,101 zeros is another sound below the floor.
    lone.samples.assign(3101, 0);
    lone.samples[1000] = 1;
    for (const auto& [name, wav] : {std::pair{"quiet", &quiet}, std::pair{"loud", &loud},
                                    std::pair{"dither", &dither}, std::pair{"lone", &lone}}) {
        test::WriteWav(dir / (std::string(name) + ".wav"), *wav);
    }
    SlotTexts texts;
    texts[FindSlot("SD1")] = dir / "quiet.wav";
    texts[FindSlot("Shak")] = dir / "loud.wav";
    // alone.ini holds only the two real sounds. kit.ini adds the two below the floor, so the
    // outputs can be compared.
    SaveProjectFile(dir / "alone.ini", texts, "");
    texts[FindSlot("SD3")] = dir / "lone.wav";
    texts[FindSlot("HHOP")] = dir / "dither.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--target", "-14"}}) {
        SCOPED_TRACE(options.size());
        std::vector<std::string> alone = {"balance", dir / "alone.ini", "-o", dir / "alone"};
        std::vector<std::string> with = {"balance", dir / "kit.ini", "-o", dir / "with"};
        for (auto* args : {&alone, &with}) {
            args->push_back("--force");
            args->insert(args->end(), options.begin(), options.end());
        }
        const CliRun a = Cli(alone), r = Cli(with);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* key : {"SD3", "HHOP"}) {
            // Each of these slots' lines starts with its key and a negative loudness.
            const std::size_t at = r.err.find(std::string("brevik-cli: ") + key + ": -");
            ASSERT_NE(at, std::string::npos) << r.err;
            const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
            EXPECT_TRUE(
                line.ends_with(" LUFS is below -70 LUFS: counted as silence and copied "
                               "unchanged"))
                << line;
            // Two characters past ": " is the minus sign, so stod reads the whole negative
            // loudness.
            EXPECT_LT(std::stod(line.substr(line.find(": -") + 2)), -70) << line;
        }
        // No "+8" appears, so no gain of +80 dB or more was printed for the faint sounds.
        EXPECT_EQ(r.err.find("+8"), std::string::npos) << r.err;  // no gain of 80 dB and more
        // The faint sounds are copied byte for byte. The real ones match the run without them, so
        // the faint ones did not change the shared level.
        EXPECT_EQ(test::ReadBytes(dir / "with/SD3.wav"), test::ReadBytes(dir / "lone.wav"));
        EXPECT_EQ(test::ReadBytes(dir / "with/HHOP.wav"), test::ReadBytes(dir / "dither.wav"));
        EXPECT_EQ(test::ReadBytes(dir / "with/SD1.wav"), test::ReadBytes(dir / "alone/SD1.wav"));
        EXPECT_EQ(test::ReadBytes(dir / "with/Shak.wav"), test::ReadBytes(dir / "alone/Shak.wav"));
        // The only change to the first output line is the count of silent sounds left as they are.
        const std::string summary = a.out.substr(0, a.out.find('\n'));
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
                  summary + "; 2 silent sounds are left as they are");
    }
}

// --force over FOLDER/PROJECT.ini keeps the sections of that file balance does not write.
TEST(Cli, BalanceForceKeepsTheReplacedProjectsOtherSections) {
    test::TempDir dir;
    test::WriteRampWav(dir / "kick.wav", 3000);
    test::WriteText(dir / "kit.ini", "[WAV_FILES]\nBD1=" + (dir / "kick.wav") + "\n");
    test::MakeFolder(dir / "out");
    // The folder already holds a project with an SD1 entry and a section of its own, which balance
    // does not write.
    test::WriteText(dir / "out/kit.ini", "[WAV_FILES]\nSD1=x.wav\n[Mine]\nnote=keep me\n");
    const CliRun r = Cli({"balance", dir / "kit.ini", "-o", dir / "out", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = test::ReadText(dir / "out/kit.ini");
    // The section of its own survives. BD1 points at the balanced copy in the folder. SD1 is
    // emptied, because the source project has no SD1.
    EXPECT_NE(text.find("[Mine]\nnote=keep me\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BD1=" + (dir / "out/BD1.wav") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SD1=\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace brevik
#endif

namespace brevik {
namespace {

// Extract, then build the project it wrote: the same image. Words from elsewhere are counted
// on standard error; info names what a file is and the checksums; export writes for programmers.
TEST(Cli, ExtractInfoAndExportAnImage) {
    TempDir dir;
    test::WriteRampWav(dir / "kick.wav", 3000);
    SlotTexts texts;
    texts[static_cast<std::size_t>(FindSlot("BD2"))] = dir / "kick.wav";
    SaveProjectFile(dir / "kit.ini", texts, "");
    ASSERT_EQ(Cli({"build", dir / "kit.ini", "-o", dir / "kit.bin"}).status, 0);

    // extract writes only the project line to standard output. An image built by this program has
    // nothing that needs approximating, so standard error stays empty.
    CliRun extract = Cli({"extract", dir / "kit.bin", "-o", dir / "edit"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.err, "");
    EXPECT_EQ(extract.out, "wrote " + dir / "edit/kit.ini" + "\n");
    // Building the extracted project gives back the original image byte for byte.
    ASSERT_EQ(Cli({"build", dir / "edit/kit.ini", "-o", dir / "again.bin"}).status, 0);
    EXPECT_EQ(ReadBytes(dir / "again.bin"), ReadBytes(dir / "kit.bin"));

    // A second extract finds BD2.wav already there, names it, and suggests --force.
    CliRun inTheWay = Cli({"extract", dir / "kit.bin", "-o", dir / "edit"});
    EXPECT_EQ(inTheWay.status, 1);
    EXPECT_NE(inTheWay.err.find(dir / "edit/BD2.wav" +
                                " exists already; it is in the way (use --force to replace it)"),
              std::string::npos)
        << inTheWay.err;
    EXPECT_EQ(Cli({"extract", dir / "kit.bin", "-o", dir / "edit", "--force"}).status, 0);

    // A word from elsewhere in SD1 and in the header.
    auto image = ReadBytes(dir / "kit.bin");
    // FirstWord is a word index, so twice it is the byte offset of SD1's first sample. Byte 0 lies
    // in the header.
    const auto sd1 = SlotTable[static_cast<std::size_t>(FindSlot("SD1"))].FirstWord;
    image[2 * sd1] = 0x05;
    image[0] = 0x01;
    test::WriteBytes(dir / "other.bin", image);
    CliRun foreign = Cli({"extract", dir / "other.bin", "-o", dir / "other"});
    EXPECT_EQ(foreign.status, 0);
    // A word this program would not write is counted as approximated, and the header change is
    // counted in words. Extract still exits 0.
    EXPECT_NE(foreign.err.find("SD1: 1 sample approximated"), std::string::npos) << foreign.err;
    EXPECT_NE(foreign.err.find("header differs from Brevik's in 1 word"), std::string::npos);

    CliRun info = Cli({"info", dir / "other.bin"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find(dir / "other.bin" + ": 27C400 image, 524288 bytes"), std::string::npos)
        << info.out;
    char checksums[64];
    // The checksums are printed as eight upper-case hex digits, CRC-32 first, then the byte sum.
    std::snprintf(checksums, sizeof checksums, "CRC-32 %08X  byte sum %08X", Crc32(image),
                  ByteSum(image));
    EXPECT_NE(info.out.find(checksums), std::string::npos) << info.out;
    // BD2's 3,000 samples at 31,250 Hz play for 96.0 ms.
    EXPECT_NE(info.out.find("BD2   Bass Drum 2         3000      96.0"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("header: 1 word differ"), std::string::npos) << info.out;

    test::WavFixture wav;
    // The WAV is exactly as large as an image: 44 bytes of header plus (ImageBytes − 44)/2
    // samples. info must tell it apart by its contents, not its size.
    wav.samples.assign((ImageBytes - 44) / 2, 1);
    test::WriteWav(dir / "big.wav", wav);
    EXPECT_EQ(Cli({"info", dir / "big.wav"}).out, dir / "big.wav" + ": WAV file, 524288 bytes\n");
    EXPECT_EQ(Cli({"info", dir / "missing.bin"}).status, 1);

    // The swapped export keeps the image's size. Exporting a WAV file is refused with exit 1.
    CliRun exported =
        Cli({"export", dir / "kit.bin", "--format", "bin-swapped", "-o", dir / "s.bin"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(ReadBytes(dir / "s.bin").size(), ImageBytes);
    EXPECT_EQ(Cli({"export", dir / "big.wav", "--format", "ihex", "-o", dir / "b.hex"}).status, 1);
}

}  // namespace
}  // namespace brevik

/*
 * Checks that the option records the command line parses with agree with the core's own range
 * checks, and that wrong values get exact messages. Take feeds one value for one option to
 * TakeCliOptionValue with a fresh CliArgs and returns the usage error. The range test probes each
 * number option at both ends and one typed step past each. The other two tests parse whole command
 * lines with ParseCliArgs: one compares usageError word for word, the other checks the CliArgs
 * field each value lands in.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "core/audio/balance.h"
#include "core/audio/prepare_shape.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/vastbank.h"

namespace brevik {
namespace {

std::string Number(double value) {
    // Truncates toward zero; the range ends tested here are whole numbers.
    return std::to_string(static_cast<long long>(value));
}

// The usage error for `value` after the option, or "" when it is taken.
std::string Take(CliOption option, const std::string& value) {
    CliArgs args;
    const CliOptionRecord& record = CliOptionRecordOf(option);
    // A non-null value pointer stands for a value that follows the flag.
    return TakeCliOptionValue(record, record.flag, &value, args);
}

// A number option takes exactly the values the core takes: both ends of its range, and
// nothing a step beyond them; its message names that range. A record whose range drifted
// from the core's would let through a value the core refuses later, or refuse one it takes.
TEST(CliOptions, NumberRangesAreTheCoresOwn) {
    struct Case {
        CliOption option;
        bool (*core)(double);  // what the core accepts, or null where the range is the rule
        double step;           // the smallest change a user can type
        bool summaryHasRange = true;
    };
    // The --normalize summary does not state its range, so that check is skipped for it.
    const Case cases[] = {
        {CliOption::Normalize, [](double v) { return IsNormalizeLevel(v); }, 0.5, false},
        {CliOption::Pitch, [](double v) { return IsPitchSemitones(v); }, 0.5},
        {CliOption::Target, [](double v) { return IsBalanceTarget(v); }, 0.5},
        {CliOption::Limit, [](double v) { return IsBalanceLimit(v); }, 0.5},
        {CliOption::Tempo, [](double v) { return IsTempo(static_cast<int>(v)); }, 1},
        {CliOption::Bars, [](double v) { return IsBarCount(static_cast<int>(v)); }, 1},
        {CliOption::Bank, [](double v) { return v >= 1 && v <= kVastbankBanks; }, 1},
        {CliOption::Rate, nullptr, 1},
    };
    for (const Case& c : cases) {
        const CliOptionRecord& record = CliOptionRecordOf(c.option);
        SCOPED_TRACE(std::string(record.flag));
        // For example "from 10000 to 99999" for --rate.
        const std::string range = "from " + Number(record.lowest) + " to " + Number(record.highest);
        for (double end : {record.lowest, record.highest}) {
            EXPECT_EQ(Take(c.option, Number(end)), "");
            if (c.core) {
                EXPECT_TRUE(c.core(end)) << end;
            }
        }
        for (double beyond : {record.lowest - c.step, record.highest + c.step}) {
            // A half step is typed exactly as tenths, since to_string of a double would print six
            // decimals: pitch's -24 - 0.5 becomes "-245e-1".
            const std::string typed = c.step < 1 ? Number(beyond * 10) + "e-1" : Number(beyond);
            const std::string error = Take(c.option, typed);
            // The refusal must state the record's range, whatever else it says.
            EXPECT_NE(error.find(range), std::string::npos) << typed << ": " << error;
            if (c.core) {
                EXPECT_FALSE(c.core(beyond)) << beyond;
            }
        }
        // The summary on the manual page states the same range.
        if (c.summaryHasRange) {
            // The manual page's summary must state the same two ends.
            EXPECT_NE(CliOptionSummary(c.option).find(Number(record.lowest) + " to " +
                                                      Number(record.highest)),
                      std::string::npos);
        }
    }
}

// The words a command line gets back for a wrong value, exactly: scripts and users read them.
TEST(CliOptions, WrongValuesAreNamedWithWhatTheOptionNeeds) {
    struct Case {
        std::vector<std::string> argv;
        std::string error;
    };
    // Among the cases: "24000.0" is refused as a whole number, -o and --output count as the same
    // output, and an option another command takes is unknown for info.
    const Case cases[] = {
        {{"import-ulaw", "a.bin", "--rate"}, "--rate needs a number of hertz"},
        {{"import-ulaw", "a.bin", "--rate", "9999"},
         "--rate must be a whole number from 10000 to 99999"},
        {{"import-ulaw", "a.bin", "--rate", "24000.0"},
         "--rate must be a whole number from 10000 to 99999"},
        {{"prepare", "a", "-o", "b", "--normalize", "1"},
         "--normalize needs a peak level in dBFS from -60 to 0, such as -1"},
        {{"prepare", "a", "-o", "b", "--normalize"},
         "--normalize needs a peak level in dBFS from -60 to 0, such as -1"},
        {{"prepare", "a", "-o", "b", "--pitch", "x"},
         "--pitch needs a number of semitones from -24 to 24, such as 7 or -3.5"},
        {{"prepare", "a", "-o", "b", "--slot"}, "--slot needs a slot key (see 'brevik-cli slots')"},
        {{"balance", "p", "-o", "f", "--target", "0.1"},
         "--target needs a loudness in LUFS from -60 to 0, such as -12"},
        {{"balance", "p", "-o", "f", "--limit", "13"},
         "--limit needs a number of dB from 0 to 12, such as 6"},
        {{"extract", "i", "-o", "f", "--bank", "0"}, "--bank needs a bank number from 1 to 4"},
        {{"render", "p", "--pattern", "x", "-o", "k", "--tempo", "-120"},
         "--tempo must be a whole number of BPM from 30 to 300"},
        {{"render", "p", "--pattern", "x", "-o", "k", "--bars", "65"},
         "--bars must be a whole number from 1 to 64"},
        {{"render", "p", "--pattern", "", "-o", "k"}, "--pattern needs a file name"},
        {{"build", "p", "--encoding", "best", "-o", "k"}, "--encoding needs original or nearest"},
        {{"export", "i", "-o", "k", "--format"}, "--format needs one of bin-swapped, ihex, srec"},
        {{"build", "p", "--output"}, "--output needs a file name"},
        {{"build", "p", "-o", "a", "--output", "b"}, "the output is given twice"},
        {{"build", "p", "-o", "a", "--fade", "--fade"}, "--fade is given twice"},
        {{"build", "p"}, "build needs -o OUTPUT"},
        {{"check", "s.wav"}, "check needs --slot KEY"},
        {{"render", "p", "-o", "k"}, "render needs --pattern FILE"},
        {{"export", "i", "-o", "k"}, "export needs --format FORMAT"},
        {{"vastbank", "a", "b", "-o", "k"}, "vastbank takes 4 file names, not 2"},
        {{"info", "i", "--rate", "24000"}, "unknown option '--rate' for info"},
    };
    for (const Case& c : cases) {
        // Only usageError is compared; the case list is printed when one differs.
        EXPECT_EQ(ParseCliArgs(c.argv).usageError, c.error) << testing::PrintToString(c.argv);
    }
}

// A value that is taken lands where the command reads it.
TEST(CliOptions, TakenValuesReachTheCommand) {
    // "096" with a leading zero is read as 96, and the long --output lands where -o does.
    const CliArgs args =
        ParseCliArgs({"render", "p.ini", "--pattern", "rock.txt", "--output", "k.wav", "--tempo",
                      "096", "--bars", "64", "--encoding", "nearest"});
    ASSERT_EQ(args.usageError, "");
    EXPECT_EQ(args.command, FindCliCommand("render"));
    EXPECT_EQ(args.inputs, std::vector<std::string>{"p.ini"});
    EXPECT_EQ(args.pattern, "rock.txt");
    EXPECT_EQ(args.output, "k.wav");
    EXPECT_EQ(args.tempo, 96);
    EXPECT_EQ(args.bars, 64);
    EXPECT_EQ(args.encoding, SampleEncoding::Nearest);
    // Slot keys are kept as typed ("sd1"), and -24 is pitch's lowest end.
    const CliArgs prepared = ParseCliArgs({"prepare", "a.flac", "-o", "b.wav", "--normalize",
                                           "-0.5", "--slot", "sd1", "--pitch", "-24"});
    ASSERT_EQ(prepared.usageError, "");
    EXPECT_EQ(prepared.normalizeDbfs, -0.5);
    EXPECT_EQ(prepared.slot, "sd1");
    EXPECT_EQ(prepared.pitchSemitones, -24);
    const CliArgs extracted =
        ParseCliArgs({"extract", "i.bin", "-o", "f", "--bank", "4", "--force"});
    ASSERT_EQ(extracted.usageError, "");
    EXPECT_EQ(extracted.bank, 4);
    EXPECT_TRUE(extracted.force);
}

}  // namespace
}  // namespace brevik

#include "cli/cli_args.h"

#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "cli/cli_commands.h"
#include "core/audio/balance.h"
#include "core/audio/prepare_shape.h"
#include "core/eprom/image_export.h"
#include "core/eprom/kit_render.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

CliArgs Fail(std::string message) {
    CliArgs args;
    args.usageError = std::move(message);
    return args;
}

// A whole number of at most 9 digits, as typed.
std::optional<int> WholeNumber(const std::string* v) {
    int n = 0;
    if (!v || v->empty() || v->size() > 9) return std::nullopt;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || end != v->data() + v->size()) return std::nullopt;
    return n;
}

// Checks an option's value and puts it into args; the usage error, or "" when it is fine.
std::string TakeValue(CliOption option, const std::string* v, CliArgs& args) {
    switch (option) {
        case CliOption::Output:
            args.output = *v;
            return "";
        case CliOption::Rate: {
            unsigned long rate = 0;
            if (!v) return "--rate needs a number of hertz";
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), rate);
            if (ec != std::errc() || end != v->data() + v->size() || rate < 10000 || rate > 99999) {
                return "--rate must be a whole number from 10000 to 99999";
            }
            args.rate = static_cast<std::uint32_t>(rate);
            return "";
        }
        case CliOption::Slot:
            if (!v) return "--slot needs a slot key (see 'brevik-cli slots')";
            args.slot = *v;
            return "";
        case CliOption::Normalize: {
            const double level = (v ? DecimalNumber(*v) : std::nullopt).value_or(1);
            if (!IsNormalizeLevel(level)) {
                return "--normalize needs a peak level in dBFS from " +
                       std::to_string(static_cast<int>(kLowestNormalizeDbfs)) + " to 0, such as -1";
            }
            args.normalizeDbfs = level;
            return "";
        }
        case CliOption::Pitch: {
            const std::optional<double> semitones = (v ? DecimalNumber(*v) : std::nullopt);
            if (!semitones || !IsPitchSemitones(*semitones)) {
                return "--pitch needs a number of semitones from -" +
                       std::to_string(static_cast<int>(kMaxPitchSemitones)) + " to " +
                       std::to_string(static_cast<int>(kMaxPitchSemitones)) + ", such as 7 or -3.5";
            }
            args.pitchSemitones = *semitones;
            return "";
        }
        case CliOption::Target: {
            const std::optional<double> lufs = (v ? DecimalNumber(*v) : std::nullopt);
            if (!lufs || !IsBalanceTarget(*lufs)) {
                return "--target needs a loudness in LUFS from " +
                       std::to_string(static_cast<int>(kLowestBalanceTarget)) +
                       " to 0, such as -12";
            }
            args.targetLufs = *lufs;
            return "";
        }
        case CliOption::Limit: {
            const std::optional<double> db = (v ? DecimalNumber(*v) : std::nullopt);
            if (!db || !IsBalanceLimit(*db)) {
                return "--limit needs a number of dB from 0 to " +
                       std::to_string(static_cast<int>(kMaxBalanceLimitDb)) + ", such as 6";
            }
            args.limitDb = *db;
            return "";
        }
        case CliOption::Bank:
            if (!v || v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '4') {
                return "--bank needs a bank number from 1 to 4";
            }
            args.bank = (*v)[0] - '0';
            return "";
        case CliOption::Force:
            args.force = true;
            return "";
        case CliOption::Pattern:
            if (!v || v->empty()) return "--pattern needs a file name";
            args.pattern = *v;
            return "";
        case CliOption::Tempo:
            args.tempo = WholeNumber(v).value_or(0);
            if (!IsTempo(args.tempo)) {
                return "--tempo must be a whole number of BPM from " +
                       std::to_string(kLowestTempo) + " to " + std::to_string(kHighestTempo);
            }
            return "";
        case CliOption::Bars:
            args.bars = WholeNumber(v).value_or(0);
            if (!IsBarCount(args.bars)) {
                return "--bars must be a whole number from 1 to " + std::to_string(kMostBars);
            }
            return "";
        case CliOption::Encoding: {
            if (v) args.encoding = EncodingNamed(*v);
            if (args.encoding) return "";
            std::string names;
            for (std::string_view n : kEncodingNames) {
                names += (names.empty() ? "" : " or ") + std::string(n);
            }
            return "--encoding needs " + names;
        }
        case CliOption::Fade:
            args.fade = true;
            return "";
        case CliOption::Format: {
            if (v && ExportFormatNamed(*v)) {
                args.format = *v;
                return "";
            }
            std::string names;
            for (std::string_view n : kExportFormatNames) {
                names += (names.empty() ? "" : ", ") + std::string(n);
            }
            return "--format needs one of " + names;
        }
    }
    return "";
}

CliArgs Only(CliArgs::Command command) {
    CliArgs args;
    args.command = command;
    return args;
}

// The option a word names, among those the command takes.
const CliOptionUse* OptionNamed(const CliCommand& command, const std::string& word) {
    for (const CliOptionUse& use : command.options) {
        if (word == CliOptionFlag(use.option) ||
            (!CliOptionLongFlag(use.option).empty() && word == CliOptionLongFlag(use.option))) {
            return &use;
        }
    }
    return nullptr;
}

// The words after the command's name: its file names and options, each option at most once.
// Help asked for anywhere among them is help.
CliArgs ParseCommandWords(const CliCommand& command, const std::vector<std::string>& argv,
                          std::set<CliOption>& given) {
    const std::string& name = argv[0];
    CliArgs args;
    args.command = command.command;
    bool positionalOnly = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (!positionalOnly && a == "--") {
            positionalOnly = true;
            continue;
        }
        if (!positionalOnly && (a == "-h" || a == "--help")) return Only(CliArgs::Command::Help);
        const CliOptionUse* use = positionalOnly ? nullptr : OptionNamed(command, a);
        if (!use) {
            if (!positionalOnly && a.size() > 1 && a[0] == '-') {
                return Fail("unknown option '" + TextForMessage(a) + "' for " + name);
            }
            args.inputs.push_back(a);
            continue;
        }
        const std::string* v = nullptr;
        if (CliOptionTakesValue(use->option)) v = i + 1 < argv.size() ? &argv[++i] : nullptr;
        if (use->option == CliOption::Output) {
            if (!v || v->empty()) return Fail(a + " needs a file name");
            if (!given.insert(use->option).second) return Fail("the output is given twice");
        } else if (!given.insert(use->option).second) {
            return Fail(a + " is given twice");
        }
        if (std::string error = TakeValue(use->option, v, args); !error.empty()) return Fail(error);
    }
    return args;
}

// What the command needs and did not get: its number of file names, its required options.
std::string MissingFromCommand(const CliCommand& command, const std::string& name,
                               const CliArgs& args, const std::set<CliOption>& given) {
    if (args.inputs.size() != command.operands.size()) {
        const std::size_t n = command.operands.size();
        return name + " takes " + std::to_string(n) + " file name" + (n == 1 ? "" : "s") +
               ", not " + std::to_string(args.inputs.size());
    }
    for (const CliOptionUse& use : command.options) {
        if (!use.required || given.count(use.option)) continue;
        if (use.option == CliOption::Output) return name + " needs -o OUTPUT";
        if (use.option == CliOption::Slot) return name + " needs --slot KEY";
        if (use.option == CliOption::Pattern) return name + " needs --pattern FILE";
        return name + " needs " + std::string(CliOptionFlag(use.option)) + " FORMAT";
    }
    return "";
}

}  // namespace

CliArgs ParseCliArgs(const std::vector<std::string>& argv) {
    if (argv.empty()) return Fail("no command given");
    const std::string& name = argv[0];
    if (name == "--help" || name == "-h" || name == "help") return Only(CliArgs::Command::Help);
    if (name == "--version") {
        // Help with more words after it is still help, as with most tools; a version request
        // with more words is a mistyped command line.
        if (argv.size() > 1) return Fail("--version takes nothing after it");
        return Only(CliArgs::Command::Version);
    }
    const CliCommand* command = FindCliCommand(name);
    if (!command) return Fail("unknown command '" + TextForMessage(name) + "'");
    std::set<CliOption> given;
    CliArgs args = ParseCommandWords(*command, argv, given);
    if (!args.usageError.empty() || args.command == CliArgs::Command::Help) return args;
    if (std::string missing = MissingFromCommand(*command, name, args, given); !missing.empty()) {
        return Fail(missing);
    }
    return args;
}

}  // namespace brevik

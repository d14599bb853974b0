#include "cli/cli_args.h"

#include <charconv>
#include <map>
#include <set>
#include <string_view>

#include "core/audio/sound_prepare.h"
#include "core/eprom/image_export.h"

namespace brevik {

namespace {

struct Shape {
    std::size_t inputs;  // exact number of positional arguments
    bool output;         // accepts -o
    bool outputRequired;
    bool rate;
    bool slot;
    bool slotRequired;
    bool normalize;
    bool bank = false;  // --bank and --force (extract)
    bool format = false;
};

const std::map<std::string, std::pair<CliArgs::Command, Shape>>& Commands() {
    static const std::map<std::string, std::pair<CliArgs::Command, Shape>> commands = {
        {"build", {CliArgs::Command::Build, {1, true, true, false, false, false, false}}},
        {"to-wav", {CliArgs::Command::ToWav, {1, true, false, false, false, false, false}}},
        {"vastbank", {CliArgs::Command::Vastbank, {4, true, true, false, false, false, false}}},
        {"import-ulaw",
         {CliArgs::Command::ImportUlaw, {1, true, false, true, false, false, false}}},
        {"check", {CliArgs::Command::Check, {1, false, false, false, true, true, false}}},
        {"slots", {CliArgs::Command::Slots, {0, false, false, false, false, false, false}}},
        {"prepare", {CliArgs::Command::Prepare, {1, true, true, false, true, false, true}}},
        {"levels", {CliArgs::Command::Levels, {1, false, false, false, false, false, false}}},
        {"extract",
         {CliArgs::Command::Extract, {1, true, true, false, false, false, false, true, false}}},
        {"info", {CliArgs::Command::Info, {1, false, false, false, false, false, false}}},
        {"export",
         {CliArgs::Command::Export, {1, true, true, false, false, false, false, false, true}}},
    };
    return commands;
}

CliArgs Fail(std::string message) {
    CliArgs args;
    args.usageError = std::move(message);
    return args;
}

}  // namespace

CliArgs ParseCliArgs(const std::vector<std::string>& argv) {
    if (argv.empty()) return Fail("no command given");
    const std::string& name = argv[0];
    if (name == "--help" || name == "-h" || name == "help") {
        CliArgs args;
        args.command = CliArgs::Command::Help;
        return args;
    }
    if (name == "--version") {
        // Help with more words after it is still help, as with most tools; a version request
        // with more words is a mistyped command line.
        if (argv.size() > 1) return Fail("--version takes nothing after it");
        CliArgs args;
        args.command = CliArgs::Command::Version;
        return args;
    }
    auto found = Commands().find(name);
    if (found == Commands().end()) return Fail("unknown command '" + name + "'");
    const Shape& shape = found->second.second;

    CliArgs args;
    args.command = found->second.first;
    bool positionalOnly = false;
    std::set<std::string> given;  // options that take a value, each at most once
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        auto value = [&]() -> const std::string* {
            return i + 1 < argv.size() ? &argv[++i] : nullptr;
        };
        auto twice = [&](const std::string& option) { return !given.insert(option).second; };
        if (!positionalOnly && a == "--") {
            positionalOnly = true;
        } else if (!positionalOnly && (a == "-h" || a == "--help")) {
            CliArgs help;
            help.command = CliArgs::Command::Help;
            return help;
        } else if (!positionalOnly && shape.output && (a == "-o" || a == "--output")) {
            const std::string* v = value();
            if (!v || v->empty()) return Fail(a + " needs a file name");
            if (twice("-o")) return Fail("the output is given twice");
            args.output = *v;
        } else if (!positionalOnly && shape.rate && a == "--rate") {
            if (twice(a)) return Fail(a + " is given twice");
            const std::string* v = value();
            unsigned long rate = 0;
            if (!v) return Fail("--rate needs a number of hertz");
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), rate);
            if (ec != std::errc() || end != v->data() + v->size() || rate < 10000 ||
                rate > 99999) {
                return Fail("--rate must be a whole number from 10000 to 99999");
            }
            args.rate = static_cast<std::uint32_t>(rate);
        } else if (!positionalOnly && shape.slot && a == "--slot") {
            if (twice(a)) return Fail(a + " is given twice");
            const std::string* v = value();
            if (!v) return Fail("--slot needs a slot key (see 'brevik-cli slots')");
            args.slot = *v;
        } else if (!positionalOnly && shape.normalize && a == "--normalize") {
            if (twice(a)) return Fail(a + " is given twice");
            const std::string* v = value();
            double level = 1;
            if (v) {
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), level);
                if (ec != std::errc() || end != v->data() + v->size()) level = 1;
            }
            if (!(level <= 0 && level >= kLowestNormalizeDbfs)) {
                return Fail("--normalize needs a peak level in dBFS from " +
                            std::to_string(static_cast<int>(kLowestNormalizeDbfs)) +
                            " to 0, such as -1");
            }
            args.normalizeDbfs = level;
        } else if (!positionalOnly && shape.bank && a == "--bank") {
            if (twice(a)) return Fail(a + " is given twice");
            const std::string* v = value();
            if (!v || v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '4') {
                return Fail("--bank needs a bank number from 1 to 4");
            }
            args.bank = (*v)[0] - '0';
        } else if (!positionalOnly && shape.bank && a == "--force") {
            args.force = true;
        } else if (!positionalOnly && shape.format && a == "--format") {
            if (twice(a)) return Fail(a + " is given twice");
            const std::string* v = value();
            if (!v || !ExportFormatNamed(*v)) {
                std::string names;
                for (std::string_view n : kExportFormatNames) {
                    names += (names.empty() ? "" : ", ") + std::string(n);
                }
                return Fail("--format needs one of " + names);
            }
            args.format = *v;
        } else if (!positionalOnly && a.size() > 1 && a[0] == '-') {
            return Fail("unknown option '" + a + "' for " + name);
        } else {
            args.inputs.push_back(a);
        }
    }
    if (args.inputs.size() != shape.inputs) {
        return Fail(name + " takes " + std::to_string(shape.inputs) + " file name" +
                    (shape.inputs == 1 ? "" : "s") + ", not " + std::to_string(args.inputs.size()));
    }
    if (shape.outputRequired && args.output.empty()) return Fail(name + " needs -o OUTPUT");
    if (shape.slotRequired && args.slot.empty()) return Fail(name + " needs --slot KEY");
    if (shape.format && args.format.empty()) return Fail(name + " needs --format FORMAT");
    return args;
}

}  // namespace brevik

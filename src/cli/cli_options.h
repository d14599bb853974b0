#pragma once

#include <string>
#include <string_view>
#include <vector>

// brevik-cli's options, each one record: how it is typed, what its value is and may be, what
// the manual page says of it and what the shell offers after it. The parser, the help, the
// manual page and the completion all read these records.
namespace brevik {

struct CliArgs;

enum class CliOption {
    Output,
    Rate,
    Slot,
    Normalize,
    Pitch,
    Bank,
    Force,
    Format,
    Pattern,
    Tempo,
    Bars,
    Target,
    Encoding,
    Fade,
    Limit,
    ExportKitFormat,
    KitMap,
    ListMap,
};

// What follows the option on the command line.
enum class CliValueKind {
    None,     // a switch: nothing follows
    File,     // a file name, not empty (a folder for a command that writes one)
    SlotKey,  // a slot key, checked against the slots when the command runs
    Whole,    // a whole number within the range
    Decimal,  // a number, sign and decimals allowed, within the range
    Name,     // one of the record's names
};

// What the shell offers for the value.
enum class CliCompletionKind {
    Nothing,  // a number to type
    Files,    // files and folders (only folders where the command writes a folder)
    Words,    // the record's names
    Numbers,  // each whole number of the range
};

// A value as the parser read it: the text, and for a number its value.
struct CliValue {
    std::string text;
    double number = 0;
};

struct CliOptionRecord {
    CliOption option;
    std::string_view flag;           // as typed: "--rate"; "-o" for the output
    std::string_view longFlag = {};  // the other spelling ("--output"), or ""
    CliValueKind kind;
    std::string_view valueName = {};  // its value in a message: "needs -o OUTPUT"
    double lowest = 0;                // the range of a number
    double highest = 0;
    std::vector<std::string_view> names =
        {};  // the names a Name value takes, or the completion offers
    // The usage error for a value out of its range or no number: the flag, these words, the
    // range, then the example ("--pitch needs a number of semitones from -24 to 24, such as 7").
    std::string_view wrong = {};
    std::string_view example = {};
    std::string_view missing = {};  // when no value follows at all, if that is said otherwise
    std::string_view summary = {};  // the manual page's words for it; {range} is its range
    CliCompletionKind completion = CliCompletionKind::Nothing;
    void (*store)(CliArgs& args, const CliValue& value);  // where the value goes
};

// Every option, in the order the manual page lists them.
const std::vector<CliOptionRecord>& CliOptionRecords();
const CliOptionRecord& CliOptionRecordOf(CliOption option);

// The option as typed ("--rate"; "-o" for the output, whose long form is "--output").
std::string_view CliOptionFlag(CliOption option);
// The other spelling the parser takes for the option ("--output"), or "".
std::string_view CliOptionLongFlag(CliOption option);
// True when the option is followed by a value.
bool CliOptionTakesValue(CliOption option);
// What the option does, one sentence or two: the manual page's list of options.
std::string CliOptionSummary(CliOption option);
// Every option, in the order the manual page lists them.
const std::vector<CliOption>& CliOptions();

// The value that follows `typed` (the flag as the user wrote it), checked and put into args:
// "" when it is fine, else the usage error. value is null when the command line ends first.
std::string TakeCliOptionValue(const CliOptionRecord& record, std::string_view typed,
                               const std::string* value, CliArgs& args);

// "original|nearest": the names a Name option takes, as a usage line shows them.
std::string CliOptionNames(const CliOptionRecord& record, std::string_view separator);

}  // namespace brevik

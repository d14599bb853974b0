/*
 * Builds one table of records, one per command-line option, and derives everything else from it.
 * CliOptionRecords creates the table on its first call. The lookups, CliOptionSummary and
 * TakeCliOptionValue each find a record by its CliOption and read its fields. TakeCliOptionValue
 * checks a typed value against the record's kind, names and range. It calls the record's store
 * function only when every check passes, so CliArgs changes only on success. Summaries and range
 * errors share RangeText, which prints the ends of a range as whole numbers.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>

#include "cli/cli_args.h"
#include "core/audio/balance.h"
#include "core/audio/prepare_shape.h"
#include "core/audio/sample_encoding.h"
#include "core/audio/ulaw.h"
#include "core/eprom/image_export.h"
#include "core/eprom/kit_export.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

using enum CliOption;
using enum CliValueKind;

// Collects each slot's Key in SlotTable order for the Slot record's names, which the shell
// completion offers. TakeCliOptionValue does not compare a SlotKey value against these names.
std::vector<std::string_view> SlotKeys() {
    std::vector<std::string_view> keys;
    for (const SoundSlot& slot : SlotTable) keys.push_back(slot.Key);
    return keys;
}

// A whole number as typed: digits alone.
std::optional<double> WholeNumber(const std::string& text) {
    unsigned long long n = 0;
    // from_chars into an unsigned type takes no sign, so "-5" and "+5" both fail. A number too
    // large for unsigned long long reports result_out_of_range and fails too.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check rejects trailing text, so "12x" and "12.0" fail. The empty check makes "" fail
    // even without the from_chars error.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Gives only the parsed value; the caller still compares it against the record's range.
    return static_cast<double>(n);
}

// "original or nearest", "one of bin-swapped, ihex, srec".
std::string OneOf(const std::vector<std::string_view>& names) {
    // Two names read as a pair, "a or b". Any other count becomes a comma list after "one of", so
    // three names give "one of a, b, c".
    if (names.size() == 2) return std::string(names[0]) + " or " + std::string(names[1]);
    std::string text;
    for (std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
    return "one of " + text;
}

std::string WholeText(double value) {
    // The cast to long long drops any fraction, so -24.0 prints "-24" instead of
    // std::to_string(double)'s "-24.000000".
    return std::to_string(static_cast<long long>(value));
}

// "30 to 300": every range is whole at its ends.
std::string RangeText(const CliOptionRecord& record) {
    // A record with lowest -24 and highest 24 gives "-24 to 24". Both the summaries and the range
    // errors use this text.
    return WholeText(record.lowest) + " to " + WholeText(record.highest);
}

// Where a summary names its option's range.
constexpr std::string_view kRange = "{range}";

}  // namespace

const std::vector<CliOptionRecord>& CliOptionRecords() {
    // As a function-local static, the table is built once, on the first call from any caller. Its
    // order is the manual page's order, not the enum's order. Format and ExportKitFormat share the
    // flag "--format" but have separate records.
    static const std::vector<CliOptionRecord> records = {
        {.option = Output,
         .flag = "-o",
         .longFlag = "--output",
         .kind = File,
         .valueName = "OUTPUT",
         .summary = "The file (for extract, balance and kit, the folder) the command writes. It is "
                    "replaced only once it is complete. - is standard output (the report then "
                    "goes to standard error).",
         .completion = CliCompletionKind::Files,
         .store = [](CliArgs& args, const CliValue& v) { args.output = v.text; }},
        {.option = Format,
         .flag = "--format",
         .kind = Name,
         .valueName = "FORMAT",
         .names = {std::begin(kExportFormatNames), std::end(kExportFormatNames)},
         .summary = "The form an EPROM programmer takes: bin-swapped, ihex or srec.",
         .completion = CliCompletionKind::Words,
         .store = [](CliArgs& args, const CliValue& v) { args.format = v.text; }},
        {.option = Slot,
         .flag = "--slot",
         .kind = SlotKey,
         .valueName = "KEY",
         .names = SlotKeys(),
         .missing = "needs a slot key (see 'brevik-cli slots')",
         .summary = "A slot key as brevik-cli slots lists them (BD1, SD1, ... Chna); letter case "
                    "is ignored.",
         .completion = CliCompletionKind::Words,
         .store = [](CliArgs& args, const CliValue& v) { args.slot = v.text; }},
        {.option = Rate,
         .flag = "--rate",
         .kind = Whole,
         .valueName = "HZ",
         .lowest = kLowestUlawRate,
         .highest = kHighestUlawRate,
         .wrong = "must be a whole number",
         .missing = "needs a number of hertz",
         .summary = "The sample rate of a raw u-law sound in hertz, {range} (default "
                    "24000).",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args,
                     const CliValue& v) { args.rate = static_cast<std::uint32_t>(v.number); }},
        {.option = Normalize,
         .flag = "--normalize",
         .kind = Decimal,
         .valueName = "DBFS",
         .lowest = kLowestNormalizeDbfs,
         .highest = 0,
         .wrong = "needs a peak level in dBFS",
         .example = ", such as -1",
         .summary = "Raise or lower the loudest sample to this peak level in dBFS (-1 for "
                    "-1 dBFS).",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue& v) { args.normalizeDbfs = v.number; }},
        {.option = Pitch,
         .flag = "--pitch",
         .kind = Decimal,
         .valueName = "SEMITONES",
         .lowest = -kMaxPitchSemitones,
         .highest = kMaxPitchSemitones,
         .wrong = "needs a number of semitones",
         .example = ", such as 7 or -3.5",
         .summary = "Semitones higher (and shorter) or lower (and longer) as the machine plays "
                    "it, {range}; decimals allowed.",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue& v) { args.pitchSemitones = v.number; }},
        {.option = Bank,
         .flag = "--bank",
         .kind = Whole,
         .valueName = "N",
         .lowest = 1,
         .highest = kVastbankBanks,
         .wrong = "needs a bank number",
         .summary = "Only this bank ({range}) of a 27C160 image.",
         .completion = CliCompletionKind::Numbers,
         .store = [](CliArgs& args, const CliValue& v) { args.bank = static_cast<int>(v.number); }},
        {.option = Force,
         .flag = "--force",
         .kind = None,
         .summary = "Replace files or links already in the folder (for pattern-to-midi, the "
                    "file already at the output).",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue&) { args.force = true; }},
        {.option = Pattern,
         .flag = "--pattern",
         .kind = File,
         .valueName = "FILE",
         .summary = "The drum pattern file: one line per slot, its key and its steps.",
         .completion = CliCompletionKind::Files,
         .store = [](CliArgs& args, const CliValue& v) { args.pattern = v.text; }},
        {.option = Tempo,
         .flag = "--tempo",
         .kind = Whole,
         .valueName = "BPM",
         .lowest = kLowestTempo,
         .highest = kHighestTempo,
         .wrong = "must be a whole number of BPM",
         .summary = "Beats per minute, {range} (default 120, or the pattern's own).",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args,
                     const CliValue& v) { args.tempo = static_cast<int>(v.number); }},
        {.option = Bars,
         .flag = "--bars",
         .kind = Whole,
         .valueName = "N",
         .lowest = kFewestBars,
         .highest = kMostBars,
         .wrong = "must be a whole number",
         .summary = "How many times the pattern plays, {range} (default 2), at most 1024 steps "
                    "in all.",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue& v) { args.bars = static_cast<int>(v.number); }},
        {.option = Target,
         .flag = "--target",
         .kind = Decimal,
         .valueName = "LUFS",
         .lowest = kLowestBalanceTarget,
         .highest = 0,
         .wrong = "needs a loudness in LUFS",
         .example = ", such as -12",
         .summary = "The loudness every sound is brought to, in LUFS ({range}); without it, "
                    "the highest all of them can reach.",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue& v) { args.targetLufs = v.number; }},
        {.option = Limit,
         .flag = "--limit",
         .kind = Decimal,
         .valueName = "DB",
         .lowest = 0,
         .highest = kMaxBalanceLimitDb,
         .wrong = "needs a number of dB",
         .example = ", such as 6",
         .summary = "The most a look-ahead peak limiter may lower a sound's peaks so that it "
                    "reaches the kit's loudness, in dB ({range}, default 0: no limiting).",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue& v) { args.limitDb = v.number; }},
        {.option = Encoding,
         .flag = "--encoding",
         .kind = Name,
         .valueName = "ENCODING",
         .names = {std::begin(kEncodingNames), std::end(kEncodingNames)},
         .summary = "How samples become the machine's codes: original (the machine's own "
                    "encoder, the default) or nearest (each sample as the level nearest to it); "
                    "without it, the project's [BUILD] Encoding.",
         .completion = CliCompletionKind::Words,
         .store = [](CliArgs& args, const CliValue& v) { args.encoding = EncodingNamed(v.text); }},
        {.option = Fade,
         .flag = "--fade",
         .kind = None,
         .summary = "Fade the last 5 ms of a sound that is longer than its slot, so the cut "
                    "does not click.",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue&) { args.fade = true; }},
        // --format of export-kit: another record under the same flag, since its names are
        // kits, not forms for a programmer.
        {.option = ExportKitFormat,
         .flag = "--format",
         .kind = Name,
         .valueName = "FORMAT",
         .names = {std::begin(kKitFormatNames), std::end(kKitFormatNames)},
         .summary = "The kind of kit export-kit writes: hydrogen (a drumkit.xml) or sfz (an SFZ "
                    "file for any SFZ sampler).",
         .completion = CliCompletionKind::Words,
         .store = [](CliArgs& args, const CliValue& v) { args.format = v.text; }},
        {.option = KitMap,
         .flag = "--map",
         .kind = File,
         .valueName = "FILE",
         .summary = "Lines SLOT = instrument name or file (# starts a comment) that place a "
                    "kit's sounds before its notes and names do.",
         .completion = CliCompletionKind::Files,
         .store = [](CliArgs& args, const CliValue& v) { args.map = v.text; }},
        {.option = ListMap,
         .flag = "--list-map",
         .kind = None,
         .summary = "Print the General MIDI drum notes and the name words that lead to each slot.",
         .completion = CliCompletionKind::Nothing,
         .store = [](CliArgs& args, const CliValue&) { args.listMap = true; }},
    };
    return records;
}

const CliOptionRecord& CliOptionRecordOf(CliOption option) {
    // Each of the 18 enumerators has exactly one record, so this loop always returns. The search
    // matches by option, not by flag, which keeps the two "--format" records apart.
    for (const CliOptionRecord& record : CliOptionRecords()) {
        if (record.option == option) return record;
    }
    return CliOptionRecords().front();  // every option has its record
}

std::string_view CliOptionFlag(CliOption option) {
    // Format and ExportKitFormat both give "--format" here.
    return CliOptionRecordOf(option).flag;
}

std::string_view CliOptionLongFlag(CliOption option) {
    // Only Output sets longFlag; every other record keeps the empty default.
    return CliOptionRecordOf(option).longFlag;
}

bool CliOptionTakesValue(CliOption option) {
    // Force, Fade and ListMap are the switches: kind None, so no value follows them.
    return CliOptionRecordOf(option).kind != CliValueKind::None;
}

std::string CliOptionSummary(CliOption option) {
    const CliOptionRecord& record = CliOptionRecordOf(option);
    std::string summary(record.summary);
    // Replaces only the first "{range}". For Tempo, "Beats per minute, {range}" becomes "Beats per
    // minute, L to H" with its kLowestTempo and kHighestTempo. A summary without the marker, such
    // as Normalize's, shows no range even though its record has one.
    if (const std::size_t at = summary.find(kRange); at != std::string::npos) {
        summary.replace(at, kRange.size(), RangeText(record));
    }
    return summary;
}

const std::vector<CliOption>& CliOptions() {
    // The lambda runs once and copies each option in table order. CliOptions therefore follows the
    // manual page's order, not the enum's order.
    static const std::vector<CliOption> options = [] {
        std::vector<CliOption> all;
        for (const CliOptionRecord& record : CliOptionRecords()) all.push_back(record.option);
        return all;
    }();
    return options;
}

// Joins the record's names with the separator; "|" over two names gives "a|b". A record without
// names yields "".
std::string CliOptionNames(const CliOptionRecord& record, std::string_view separator) {
    std::string names;
    for (std::string_view name : record.names) {
        names += (names.empty() ? "" : std::string(separator)) + std::string(name);
    }
    return names;
}

std::string TakeCliOptionValue(const CliOptionRecord& record, std::string_view typed,
                               const std::string* value, CliArgs& args) {
    const std::string flag(typed);
    CliValue taken;
    // The text is kept whenever a value follows, so the store function sees exactly what was
    // typed.
    if (value) taken.text = *value;
    switch (record.kind) {
        case None:
            break;
        case File:
            // A missing value and an empty one both fail. "-o ''" reports "-o needs a file name",
            // using the flag as the user spelled it.
            if (!value || value->empty()) return flag + " needs a file name";
            break;
        case SlotKey:
            // Only presence is checked here: any text, even empty, passes on to the store
            // function.
            if (!value) return flag + " " + std::string(record.missing);
            break;
        case Name: {
            bool known = false;
            // The comparison is exact and case-sensitive. A null value never matches, so a flag at
            // the end of the command line gets the same "needs ..." message as a wrong name.
            for (std::string_view name : record.names) known = known || (value && *value == name);
            if (!known) return flag + " needs " + OneOf(record.names);
            break;
        }
        case Whole:
        case Decimal: {
            // Only a record with its own missing text, Rate among these, reports a missing value
            // differently. For any other record, a bare "--tempo" falls through to the range
            // message: "--tempo must be a whole number of BPM from L to H".
            if (!value && !record.missing.empty()) return flag + " " + std::string(record.missing);
            const std::optional<double> number =
                !value ? std::nullopt
                       : (record.kind == Whole ? WholeNumber(*value) : DecimalNumber(*value));
            // The negated conjunction also rejects a NaN, since both comparisons with NaN are
            // false. "--bank 0" fails against lowest 1. The message joins the flag, the wrong
            // text, " from ", the range, then the example, such as ", such as 7 or -3.5".
            if (!number || !(*number >= record.lowest && *number <= record.highest)) {
                return flag + " " + std::string(record.wrong) + " from " + RangeText(record) +
                       std::string(record.example);
            }
            // The number is kept as a double. The Whole records' store functions cast it to int or
            // uint32_t, and this is exact because WholeNumber gives a whole value already inside
            // the range.
            taken.number = *number;
            break;
        }
    }
    // Reached only after every check passes, so an error leaves args untouched. The empty return
    // means success.
    record.store(args, taken);
    return "";
}

}  // namespace brevik

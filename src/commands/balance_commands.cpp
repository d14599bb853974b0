/*
 * Balance Levels brings every slot's sound to one loudness, writes the balanced sounds and a
 * project file into a folder the user names, then opens that project. Undo Balance puts the
 * earlier slot texts back. BalanceLevels gets the target and limiting from AskTarget, lets
 * MayWriteIntoFolder approve the folder, runs BalanceKit and opens its project with
 * OpenProjectFile, keeping a BalanceUndo in AppState. CanUndoBalance allows the undo only while
 * the slots shown equal what the balance left. UndoBalance restores the old project name, encoding
 * and unshown pattern only where the user has not moved on since.
 */
#include "commands/balance_commands.h"

#include "commands/folder_targets.h"
#include "commands/kit_audition_commands.h"
#include "commands/project_commands.h"
#include "core/audio/balance.h"
#include "core/audio/loudness.h"
#include "core/audio/sound_check.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/slot_sound.h"
#include "core/io/path_text.h"
#include "core/project/kit_balance.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

// Caption of every dialog Balance Levels shows; Undo Balance uses the next one instead.
constexpr char kCaption[] = "Balance Levels";
constexpr char kUndoCaption[] = "Undo Balance";
// The figures are of the files; the Slot Overview's, of the sounds as the chip plays them,
// differ by about a tenth of a LU.
constexpr char kSourceHeading[] = "\n\nMeasured on the source files, not as encoded:";

// A message with only an OK button under the Balance Levels caption; with no icon unless one is
// passed.
void Notice(Ui& ui, const std::string& text, Icon icon = Icon::None) {
    ui.dialogs.ShowMessage(text, kCaption, Buttons::Ok, icon);
}

// Every loudness and dB figure in the dialogs goes through DecimalText's default form, so the
// figures in one report read alike.
std::string Figure(double value) {
    return DecimalText(value);
}

// The target the user wants (nullopt for the highest common level) and the limiting allowed;
// Cancel ends the command.
struct TargetChoice {
    // False when the user cancelled or typed a value out of range; a default TargetChoice is what
    // each early return of AskTarget gives.
    bool chosen = false;
    // Empty asks BalanceKit for the highest common level; otherwise the LUFS typed.
    std::optional<double> lufs;
    // Zero means no limiter.
    double limitDb = 0;
};

// The choices, the limited ones last so that the first two keep their places.
enum TargetPick { kCommonLevel, kLoudness, kCommonLevelLimited, kLoudnessLimited };

// Asks in up to three steps: the kind of target, then a LUFS value for the loudness picks, then a
// limit for the limited picks. For example, "A loudness in LUFS, sharp peaks limited", then -14,
// then 6 gives lufs -14 and limitDb 6. A Cancel or an unparsable answer at any step ends with
// chosen false.
TargetChoice AskTarget(Ui& ui) {
    const std::optional<int> pick = ui.dialogs.AskChoice(
        kCaption,
        "Bring every sound to one loudness (EBU R128), with no peak above " +
            Figure(kBalancePeakDbfs) +
            " dBFS. A few sharp peaks (a hi-hat's stick) can hold a sound, and with it the kit, "
            "down: a peak limiter may lower them. Target:",
        {"Highest common level", "A loudness in LUFS", "Highest common level, sharp peaks limited",
         "A loudness in LUFS, sharp peaks limited"});
    // Nullopt means the choice dialog was cancelled.
    if (!pick) return {};
    // Starts as the highest common level with no limiting; the steps below fill in what the pick
    // asks for.
    TargetChoice choice{true, std::nullopt, 0};
    if (*pick == kLoudness || *pick == kLoudnessLimited) {
        const std::optional<std::string> typed = ui.dialogs.AskText(
            kCaption,
            "Target loudness in LUFS (" + Figure(kLowestBalanceTarget) + " to 0), such as -14:",
            "-14");
        if (!typed) return {};
        // Accepts the value with or without a trailing "LUFS", in the range IsBalanceTarget
        // allows.
        choice.lufs = ParseLoudnessTarget(*typed);
        if (!choice.lufs) {
            Notice(ui,
                   "\"" + *typed + "\" is no loudness from " + Figure(kLowestBalanceTarget) +
                       " to 0 LUFS.",
                   Icon::Warning);
            return {};
        }
    }
    // Reached after the LUFS step for kLoudnessLimited, so that pick asks both questions in this
    // order.
    if (*pick == kCommonLevelLimited || *pick == kLoudnessLimited) {
        const std::optional<std::string> typed =
            ui.dialogs.AskText(kCaption,
                               "The most the limiter may lower a sound's peaks, in dB (0 to " +
                                   DecimalText(kMaxBalanceLimitDb, 0) + "), such as 6:",
                               "6");
        if (!typed) return {};
        const std::optional<double> db = ParseLimitDb(*typed);
        if (!db) {
            Notice(ui,
                   "\"" + *typed + "\" is no limiting from 0 to " +
                       DecimalText(kMaxBalanceLimitDb, 0) + " dB.",
                   Icon::Warning);
            return {};
        }
        choice.limitDb = *db;
    }
    return choice;
}

// The project file's name without folder or extension, which names the default folder
// "<name>_balanced". With no project yet, or an empty name, it is "Kit".
std::string ProjectName(const AppState& state) {
    const std::string name =
        state.projectFile.empty() ? "" : FileNamePart(ReplaceExtension(state.projectFile, ""));
    return name.empty() ? "Kit" : name;
}

// "Kick", "Kick and Snare", "Kick, Snare and Shaker".
std::string Listed(const std::vector<std::string>& names) {
    // The first name has no separator, the last gets " and ", the others ", ". One name stands
    // alone, and an empty list gives an empty string.
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// What was done: how many sounds reached the target and how far apart they are now, the sounds
// that could not reach it, then one line per slot.
std::string SummaryText(const BalancedKit& kit, double limitDb) {
    // Per-slot lines are collected first, while the slots that were held back or were too quiet
    // are gathered for the headline.
    std::string lines;
    std::vector<std::string> limited;
    std::vector<std::string> quiet;  // below the floor: silence to the balance
    const std::string floor = "below " + DecimalText(kSilenceFloorLufs, 0) + " LUFS";
    for (const BalancedSlot& slot : kit.slots) {
        const BalancedSound& s = slot.sound;
        const std::string caption(SlotTable[slot.slot].Caption);
        // Only a sound both marked silent and measured as silent loudness is called silent; one
        // marked silent with a real figure was below the floor.
        if (s.silent && IsSilentLoudness(s.loudnessBefore)) {
            lines += "\n" + caption + ": silent, left as it is";
            continue;
        }
        if (s.silent) {
            lines += "\n" + caption + ": " + Figure(s.loudnessBefore) + " LUFS, " + floor +
                     ": counted as silence and copied unchanged";
            quiet.push_back(caption);
            continue;
        }
        // For a sound that was balanced: its loudness before, the gain, and the loudness after,
        // with the limiting only when some was applied.
        lines += "\n" + caption + ": " + Figure(s.loudnessBefore) + " LUFS, gain " +
                 DecimalText(s.gainDb, 1, true) + " dB, " + Figure(s.loudnessAfter) + " LUFS";
        if (s.limitingDb > 0) lines += ", peaks limited " + Figure(s.limitingDb) + " dB";
        if (s.limitedByPeak) limited.push_back(caption);
    }
    const BalanceSummary& sum = kit.summary;
    // Raising these would only make noise of them.
    const std::string quietText =
        quiet.empty() ? ""
                      : " " + Listed(quiet) + (quiet.size() == 1 ? " is " : " are ") + floor +
                            ": counted as silence and copied unchanged.";
    // Nothing above the floor: there is no target to report, only the quiet sounds and the
    // per-slot lines.
    if (sum.sounds == 0) {
        return "No sound could be balanced: every sound is silent." + quietText + kSourceHeading +
               lines;
    }
    const std::string target = Figure(kit.targetLufs) + " LUFS";
    // A span only means something with two or more sounds.
    const std::string spread = sum.sounds == 1
                                   ? ""
                                   : " After balancing the sounds span " + Figure(sum.lowestLufs) +
                                         " to " + Figure(sum.highestLufs) + " LUFS (" +
                                         Figure(sum.ShownSpreadLu()) + " LU).";
    std::string text;
    // Either every sound reached the target, or the headline counts how many did and names those a
    // peak held back, adding the limiting that was allowed when there was some.
    if (sum.reached == sum.sounds) {
        text = sum.sounds == 1 ? "The sound now plays at " + target + "."
                               : "All " + std::to_string(sum.sounds) + " sounds now play at " +
                                     target + "." + spread;
    } else {
        text = "The target was " + target + ", reached by " + std::to_string(sum.reached) + " of " +
               std::to_string(sum.sounds) + " sound" + (sum.sounds == 1 ? "" : "s") + "." + spread +
               " " + Listed(limited) + (limited.size() == 1 ? " was" : " were") +
               " kept from it by a peak above " + Figure(kBalancePeakDbfs) + " dBFS" +
               (limitDb > 0 ? " even with " + Figure(limitDb) + " dB of limiting" : "") + ".";
    }
    // Order of the report: headline, quiet sounds, the note that figures are of the source files,
    // then one line per slot.
    return text + quietText + kSourceHeading + lines;
}

}  // namespace

// Trims spaces, drops a trailing "LUFS" in any case with the spaces before it, then requires a
// number in the balance range. " -14 lufs " becomes -14. A bare "LUFS" is not stripped, because
// the suffix must leave something in front of it.
std::optional<double> ParseLoudnessTarget(const std::string& typed) {
    std::string_view text(typed);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() > 4 && EqualsIgnoreAsciiCase(text.substr(text.size() - 4), "LUFS")) {
        text.remove_suffix(4);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    }
    const std::optional<double> value = DecimalNumber(text);
    if (!value || !IsBalanceTarget(*value)) return std::nullopt;
    return value;
}

// The same rules as ParseLoudnessTarget, with "dB" as the suffix: "6dB" and " 6 DB " both give 6,
// provided IsBalanceLimit accepts it.
std::optional<double> ParseLimitDb(const std::string& typed) {
    std::string_view text(typed);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() > 2 && EqualsIgnoreAsciiCase(text.substr(text.size() - 2), "dB")) {
        text.remove_suffix(2);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    }
    const std::optional<double> value = DecimalNumber(text);
    if (!value || !IsBalanceLimit(*value)) return std::nullopt;
    return value;
}

namespace {

// The slot texts as the main window shows them now, which is what the balance works on and what
// the undo compares against.
SlotTexts SlotsShown(const Ui& ui) {
    SlotTexts texts;
    for (int i = 0; i < SlotCount; ++i) texts[static_cast<std::size_t>(i)] = ui.view.SlotText(i);
    return texts;
}

}  // namespace

void BalanceLevels(AppState& state) {
    Ui& ui = state.ui;
    const SlotTexts texts = SlotsShown(ui);
    bool any = false;
    // Stops before any question when every slot is empty.
    for (const std::string& text : texts) any = any || !text.empty();
    if (!any) return Notice(ui, "No slot holds a sound to balance.");

    const TargetChoice target = AskTarget(ui);
    if (!target.chosen) return;
    const std::string name = ProjectName(state);
    const std::optional<std::string> folder =
        ui.dialogs.AskText(kCaption, "Folder for the balanced sounds and their project file:",
                           JoinPath(state.paths.InstrumentsDir, name + "_balanced"));
    // A cancelled or empty folder ends the command without a message.
    if (!folder || folder->empty()) return;

    KitBalanceOptions options;
    options.targetLufs = target.lufs;
    options.limitDb = target.limitDb;
    // Slot texts resolve against the program folder, as the image builder finds them, so
    // MayWriteIntoFolder can tell whether a target would overwrite a source.
    const InputPaths sounds = SlotFilePaths(texts, state.programFolder);
    if (!MayWriteIntoFolder(ui, sounds, *folder, KitBalanceTargets(texts, *folder, name),
                            "of the balanced kit", kCaption, options.force)) {
        return;
    }
    // Starts as a failure so that kit has a value before the busy block assigns it.
    Result<BalancedKit> kit = Failure("");
    {
        // The busy cursor is scoped to the balancing itself and is gone before any dialog below
        // shows.
        BusyCursor busy(ui);
        // The new project keeps the kit's drum pattern and how it is encoded.
        std::string base = ProjectTextWithPattern("", PatternOfGrid(state.kit));
        if (state.encoding != kDefaultEncoding) {
            base = ProjectTextWithEncoding(base, state.encoding);
        }
        kit = BalanceKit(texts, state.programFolder, *folder, name, base, {}, options);
    }
    // A failed balance leaves slots, project and undo as they were.
    if (!kit) return Notice(ui, "Operation failed. " + kit.error());
    // The state from before is taken now, before OpenProjectFile replaces the project name,
    // encoding and slots.
    BalanceUndo undo;
    undo.before = texts;
    undo.projectBefore = state.projectFile;
    undo.encodingBefore = state.encoding;
    undo.patternNotShownBefore = state.kitPatternNotShown;
    undo.folder = *folder;
    // One step: a second balance is taken back to the kit the first one left. Kept also when
    // the settings file could not be written after the slots changed.
    auto keepUndo = [&] {
        undo.after = SlotsShown(ui);
        undo.projectAfter = state.projectFile;
        undo.encodingAfter = state.encoding;
        undo.gridAfter = state.kit;
        if (undo.after != undo.before) state.balanceUndo = std::move(undo);
    };
    // If opening throws once the slots may have changed, the undo is still recorded before the
    // error goes on to RunCommand's report.
    try {
        OpenProjectFile(state, kit->projectPath);
    } catch (...) {
        keepUndo();
        throw;
    }
    keepUndo();
    ui.view.SetStatusText("Balanced " + std::to_string(kit->slots.size()) + " sound" +
                          (kit->slots.size() == 1 ? "" : "s") + ": " + kit->projectPath);
    // The report comes after the project is open, so the slots behind it already show the balanced
    // sounds.
    Notice(ui, SummaryText(*kit, options.limitDb), Icon::Information);
}

// Any edit of a slot since the balance makes the texts differ from after and turns the undo off.
bool CanUndoBalance(const AppState& state) {
    return state.balanceUndo && SlotsShown(state.ui) == state.balanceUndo->after;
}

void UndoBalance(AppState& state) {
    Ui& ui = state.ui;
    if (!CanUndoBalance(state)) {
        ui.dialogs.ShowMessage(
            "There is no Balance Levels to undo. Undo Balance takes back the last Balance Levels "
            "while the slots hold what it put there and no project was started or opened since.",
            kUndoCaption, Buttons::Ok, Icon::None);
        return;
    }
    // Moved out and cleared first, so a second Undo Balance finds nothing to take back.
    const BalanceUndo undo = std::move(*state.balanceUndo);
    state.balanceUndo.reset();
    for (int i = 0; i < SlotCount; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // Each slot gets its old text back, and its gauge is measured again from the file.
        ui.view.SetSlotText(i, undo.before[s]);
        // The file as the image builder finds it: a path relative to the program shows too.
        const std::uint64_t size =
            undo.before[s].empty()
                ? 0
                : FileSizeOf(ResolveSlotPath(undo.before[s], state.programFolder));
        // An empty slot shows 0 percent; otherwise the resolved file's size against the slot's
        // capacity.
        ui.view.SetSlotGauge(i, GaugePercent(size, SlotTable[s].CapacityBytes));
    }
    // The project the slots came from, where the user has not moved on from the balanced one
    // (a save under a new name, another encoding, an edited pattern are theirs to keep).
    if (state.projectFile == undo.projectAfter) {
        // The old project's name comes back only while the balanced project is still the current
        // one.
        state.projectFile = undo.projectBefore;
        // The encoding comes back only if it is still the one the balance left.
        if (state.encoding == undo.encodingAfter) state.encoding = undo.encodingBefore;
        // Saving over the old project keeps the pattern its grid could not show.
        if (state.kit == undo.gridAfter && state.kitPatternNotShown.empty()) {
            // Restored only if the grid is still the balance's and no other unshown pattern has
            // been set since.
            state.kitPatternNotShown = undo.patternNotShownBefore;
        }
    }
    // Undo never deletes the balanced files; the status line says where they are.
    ui.view.SetStatusText("Balance undone. The balanced sounds stay in " + undo.folder);
}

}  // namespace brevik

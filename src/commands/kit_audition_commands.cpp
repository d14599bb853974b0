/*
 * Drives the Kit Audition grid and its loop player. Every edit of steps, length, tempo or bars
 * ends in GridChanged, which marks the grid unkept, refreshes the window and writes the grid to
 * the settings file at once. Patterns come in from pattern files, MIDI files, the settings file
 * and projects, and each of these goes through ShowPatternInGrid, which fills a copy and moves it
 * into the grid only at the end. Playback needs StartKitAudition first, because it sets
 * kitPlaying; each NextKitLoop call then renders one repetition to a WAV, plays it, and returns
 * the delay until the caller should call again. All commands reach the user through KitUi, except
 * the project and settings loads, which use the main Ui.
 */
#include "commands/kit_audition_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "commands/dialog_requests.h"
#include "commands/encoding_commands.h"
#include "core/audio/wav_header.h"
#include "core/eprom/drum_notes.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/midi_pattern.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/ini_file.h"
#include "core/io/midi_file.h"
#include "core/io/path_text.h"
#include "core/project/app_paths.h"
#include "core/project/project_file.h"

namespace brevik {

namespace {

// True only when every slot's text in the view is empty; PlayOneLoop stops on it before trying to
// render anything.
bool AllSlotsEmpty(const Ui& ui) {
    for (int i = 0; i < SlotCount; ++i) {
        if (!ui.view.SlotText(i).empty()) return false;
    }
    return true;
}

void Notice(Ui& ui, const std::string& text) {
    ui.dialogs.ShowMessage(text, kKitCaption, Buttons::Ok, Icon::None);
}

// Asks only when a file would be replaced; with nothing at `path` it returns true without a box,
// otherwise true only for an Ok answer.
bool ConfirmOverwrite(Ui& ui, const std::string& path) {
    return !FileToReplaceAt(path) ||
           ui.dialogs.ShowMessage("File already exists. Overwrite?", "Confirm Overwrite",
                                  Buttons::OkCancel, Icon::Warning) == Answer::Ok;
}

// The slot texts as they are now, read on every call, so each loop and each export uses the sounds
// as currently set in the main window.
SlotTexts CurrentSlots(const Ui& ui) {
    SlotTexts texts;
    for (int i = 0; i < SlotCount; ++i) texts[static_cast<std::size_t>(i)] = ui.view.SlotText(i);
    return texts;
}

// The files besides the slots' sounds that a kit file must never replace.
InputPaths OwnFiles(const AppState& state, bool withPattern) {
    InputPaths files;
    if (!state.projectFile.empty()) files.push_back(state.projectFile);
    // The pattern file is added only on request: Save Pattern and Save MIDI leave it out so that
    // it can be their own target, while renders protect it.
    if (withPattern && !state.patternFile.empty()) files.push_back(state.patternFile);
    return files;
}

std::string KeyList(const std::vector<std::string>& keys) {
    std::string list;
    // Joins the keys with ", ", so {A, B} gives "A, B" and no keys give "". PlayOneLoop compares
    // this text against kitSilent to see whether anything changed.
    for (const std::string& key : keys) list += (list.empty() ? "" : ", ") + key;
    return list;
}

bool InGrid(const KitGrid& grid, int slot, int step) {
    // Bounds are the slot count and the grid's current length, so a click on a column left over
    // from a longer grid is ignored.
    return slot >= 0 && slot < SlotCount && step >= 0 && step < grid.length;
}

// Writes one loop and hands it to the player; the milliseconds to the next loop, 0 when it
// could not be made.
int PlayOneLoop(AppState& state) {
    Ui& ui = KitUi(state);
    if (AllSlotsEmpty(ui)) {
        // Ends the loop by returning 0, and clears kitSilent so the next Play reports missing
        // sounds afresh.
        state.kitPlaying = false;
        state.kitSilent.clear();
        ui.dialogs.StopSound();
        ui.view.SetStatusText(
            "Kit Audition: every slot is empty, there is nothing to play. Put sounds in the "
            "slots of the main window first.");
        return 0;
    }
    // An empty grid loops in silence, so that the hits clicked in are heard from the next loop.
    if (!PatternOfGrid(state.kit).HasHits()) {
        // Stops the previous loop's sound but keeps the timer running by returning a loop's
        // length.
        ui.dialogs.StopSound();
        return KitLoopMilliseconds(state.kit);
    }
    std::string folder = state.previewFolder;
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    // One fixed file name, overwritten by every loop.
    const std::string wav = JoinPath(folder, "brevik-kit-loop.wav");
    std::vector<std::string> silent;
    // Each slot whose sound fails adds its key once; the render still goes on, and that slot plays
    // silence.
    auto onFailed = [&](int slot, const std::string&) { silent.emplace_back(KeyOfSlot(slot)); };
    // One repetition: the next loop starts where the pattern begins again and cuts the tail.
    const Result<KitRenderSummary> loop =
        WriteKitRender(wav, CurrentSlots(ui), state.programFolder, PatternOfGrid(state.kit),
                       state.kit.tempo, 1, onFailed, OwnFiles(state, true), BuildOptions(state));
    if (!loop) {
        // A render that fails ends the loop; here a box is acceptable because nothing is playing
        // any more.
        state.kitPlaying = false;
        Notice(ui, loop.error());
        return 0;
    }
    // Told once when it changes, not on every loop: a box would stop the music.
    const std::string silentNow = KeyList(silent);
    // kitSilent holds the last reported list. "A" then "A" gives no new status, "A" then "" gives
    // the "found again" line. Play starts with "", so a first loop with no failures stays quiet.
    if (silentNow != state.kitSilent) {
        state.kitSilent = silentNow;
        ui.view.SetStatusText(silent.empty() ? "Kit Audition: every slot sound is found again"
                                             : "Kit Audition: " + silentNow +
                                                   (silent.size() == 1 ? " plays" : " play") +
                                                   " silence, the sound file cannot be opened");
    }
    ui.dialogs.PlaySound(wav);
    return KitLoopMilliseconds(state.kit);
}

// The grid changed: the window shows it and the settings file keeps it.
void GridChanged(AppState& state) {
    // Set before the write, so that a failed write leaves it set and KeepKitPattern tries again on
    // the next change or at exit.
    state.kitUnkept = true;
    KitUi(state).view.KitPatternChanged();
    try {
        KeepKitPattern(state);
        state.kitKeepFailed = false;
    } catch (const IniWriteError&) {
        // Told once; the next change, and the exit, try again.
        if (std::exchange(state.kitKeepFailed, true)) return;
        throw;
    }
}

}  // namespace

Ui& KitUi(AppState& state) {
    // Falls back to the main Ui when no Kit Audition window exists.
    return state.kitUi ? *state.kitUi : state.ui;
}

void KeepKitPattern(AppState& state) {
    // Writes nothing when the grid has not changed since it was last kept.
    if (!state.kitUnkept) return;
    WriteSettingsPattern(state.paths, PatternOfGrid(state.kit));
    // Cleared only after the write returns; a throwing write leaves the grid marked unkept.
    state.kitUnkept = false;
}

void RestoreKitPattern(AppState& state) {
    const Result<std::optional<KitPattern>> kept = ReadSettingsPattern(state.paths);
    // A default Status counts as success, so a settings file with no kept pattern falls through to
    // the return below and leaves the grid as it is.
    Status shown;
    if (!kept) {
        shown = kept.status();
    } else if (kept->has_value()) {
        shown = ShowPatternInGrid(**kept, state.kit);
        if (!shown) {
            shown = Failure(TextForMessage(state.paths.SettingsFile) + ": " + shown.error());
        }
    }
    if (shown) return;
    // kitUnkept is not set here, so the unreadable section is not overwritten until the user
    // changes the grid.
    state.kit = RockBeatGrid();
    Notice(state.ui,
           shown.error() +
               "\nThe Kit Audition starts with its plain rock beat; the pattern kept there "
               "stays in the file until the grid is changed.");
}

KitGrid RockBeatGrid() {
    KitGrid grid;
    // Every slot row is sized to the default length before the rock beat's lines are copied in;
    // slots that are not in the beat stay as rests.
    for (auto& row : grid.hits) row.assign(static_cast<std::size_t>(grid.length), false);
    const Result<KitPattern> rock = ParseKitPattern(kRockBeat);
    for (const PatternLine& line : rock->lines) {
        std::vector<bool>& row = grid.hits[static_cast<std::size_t>(line.slot)];
        std::copy(line.steps.begin(), line.steps.end(), row.begin());
    }
    return grid;
}

KitPattern PatternOfGrid(const KitGrid& grid) {
    KitPattern pattern;
    pattern.tempo = grid.tempo;
    pattern.bars = grid.bars;
    for (int i = 0; i < SlotCount; ++i) {
        const std::vector<bool>& row = grid.hits[static_cast<std::size_t>(i)];
        // Rows without a single hit are skipped.
        if (std::find(row.begin(), row.end(), true) == row.end()) continue;
        pattern.lines.push_back({i, row});
    }
    // A fallback line of all rests, so that the pattern still carries the grid's length and tempo
    // even when nothing is played.
    if (pattern.lines.empty()) pattern.lines.push_back({0, grid.hits[0]});
    return pattern;
}

Status ShowPatternInGrid(const KitPattern& pattern, KitGrid& grid) {
    const std::size_t length = pattern.Length();
    if (length > static_cast<std::size_t>(kMostKitSteps)) {
        return Failure("the pattern has " + std::to_string(length) +
                       " steps; the Kit Audition grid holds at most " +
                       std::to_string(kMostKitSteps));
    }
    // The work is done on a copy and moved in at the end.
    KitGrid shown = grid;
    // A pattern with no lines keeps the current length. For example, a 24-step pattern sets the
    // length to 24.
    if (length > 0) shown.length = static_cast<int>(length);
    // The bar count stays one that Export WAV plays.
    shown.bars = std::min(shown.bars, MostKitBars(shown.length));
    // Every row is cleared to the new length, so slots that are missing from the pattern become
    // rests and shorter lines rest to the end.
    for (auto& row : shown.hits) row.assign(static_cast<std::size_t>(shown.length), false);
    for (const PatternLine& line : pattern.lines) {
        std::vector<bool>& row = shown.hits[static_cast<std::size_t>(line.slot)];
        std::copy(line.steps.begin(), line.steps.end(), row.begin());
    }
    if (pattern.tempo) shown.tempo = *pattern.tempo;
    // The pattern's own bar count is used only when it is a valid count, and it is still clamped
    // to what Export WAV plays.
    if (pattern.bars && IsBarCount(*pattern.bars)) {
        shown.bars = std::min(*pattern.bars, MostKitBars(shown.length));
    }
    grid = std::move(shown);
    return {};
}

int KitLoopMilliseconds(const KitGrid& grid) {
    // StepStart of `length` is the sample where a step after the last one would begin, so this is
    // the end of one loop. The result is truncated to whole milliseconds.
    const std::uint64_t samples = StepStart(static_cast<std::uint64_t>(grid.length), grid.tempo);
    return static_cast<int>(samples * 1000 / kSlotSampleRate);
}

int KitStepAt(const KitGrid& grid, std::int64_t ms) {
    if (ms < 0) return 0;
    // Step n starts at StepStart(n) = floor(n * 31250 * 15 / tempo), so it has begun by
    // sample s while n * 31250 * 15 < (s + 1) * tempo.
    const auto sample = static_cast<std::uint64_t>(ms) * kSlotSampleRate / 1000;
    // The count of steps with n*15*rate < (s+1)*tempo, minus one. The -1 turns the strict < into
    // floor division. For example, at 120 BPM, 250 ms gives sample rate/4, and
    // ((rate/4+1)*120-1)/(15*rate) is 2, so step 2.
    const std::uint64_t step =
        ((sample + 1) * static_cast<std::uint64_t>(grid.tempo) - 1) / (kSlotSampleRate * 15);
    return static_cast<int>(
        std::min<std::uint64_t>(step, static_cast<std::uint64_t>(grid.length - 1)));
}

int MostKitBars(int steps) {
    // A step count below one returns the plain bar limit instead of dividing by zero.
    if (steps < 1) return kMostBars;
    return static_cast<int>(
        std::min<std::uint64_t>(kMostBars, kMostRenderedSteps / static_cast<std::uint64_t>(steps)));
}

bool KitLengthFits(int steps, int bars) {
    return bars <= MostKitBars(steps);
}

std::string KitRenderLimitText() {
    // Adds one "N bars of L" item for each offered length in kKitLengths, with each N from
    // MostKitBars.
    std::string text = "Export WAV plays at most " + std::to_string(kMostRenderedSteps) + " steps:";
    for (std::size_t i = 0; i < kKitLengths.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(MostKitBars(kKitLengths[i])) + " bars of " +
                std::to_string(kKitLengths[i]);
    }
    return text + " steps.";
}

void ToggleKitStep(AppState& state, int slot, int step) {
    if (!InGrid(state.kit, slot, step)) return;
    std::vector<bool>& row = state.kit.hits[static_cast<std::size_t>(slot)];
    row[static_cast<std::size_t>(step)] = !row[static_cast<std::size_t>(step)];
    // Every edit except a bar change clears kitPatternNotShown.
    state.kitPatternNotShown.clear();
    GridChanged(state);
}

void SetKitLength(AppState& state, int steps) {
    // Requests that are out of range, that do not change anything, or that would make kit.bars
    // render more than the step limit are dropped without a notice.
    if (steps < 1 || steps > kMostKitSteps || steps == state.kit.length ||
        !KitLengthFits(steps, state.kit.bars)) {
        return;
    }
    const auto was = static_cast<std::size_t>(state.kit.length);
    for (std::vector<bool>& row : state.kit.hits) {
        row.resize(static_cast<std::size_t>(steps));
        // Growing repeats the old steps: going from 16 to 32, step 20 copies step 4. Shrinking is
        // only the resize, which drops the tail.
        for (std::size_t i = was; i < row.size(); ++i) row[i] = row[i % was];
    }
    state.kit.length = steps;
    state.kitPatternNotShown.clear();
    GridChanged(state);
}

void SetKitTempo(AppState& state, int bpm) {
    if (!IsTempo(bpm) || bpm == state.kit.tempo) return;
    state.kit.tempo = bpm;
    state.kitPatternNotShown.clear();
    GridChanged(state);
}

void SetKitBars(AppState& state, int bars) {
    // Unlike the other edits, a bar change leaves kitPatternNotShown as it is.
    if (!IsBarCount(bars) || bars == state.kit.bars || bars > MostKitBars(state.kit.length)) {
        return;
    }
    state.kit.bars = bars;
    GridChanged(state);
}

void OpenKitPattern(AppState& state) {
    Ui& ui = KitUi(state);
    const std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenKitPattern));
    if (!chosen) return;
    // The folder is remembered even when the file turns out not to be a pattern.
    state.folders.KitPattern = FolderPart(*chosen);
    const Result<KitPattern> pattern = ReadKitPatternFile(*chosen);
    if (!pattern) {
        Notice(ui, pattern.error());
        return;
    }
    if (Status shown = ShowPatternInGrid(*pattern, state.kit); !shown) {
        Notice(ui, *chosen + ": " + shown.error());
        return;
    }
    // Recorded only after the pattern is shown. From then on OwnFiles keeps renders from writing
    // over this file.
    state.patternFile = *chosen;
    state.kitPatternNotShown.clear();
    GridChanged(state);
}

void SaveKitPattern(AppState& state) {
    Ui& ui = KitUi(state);
    const std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::SaveKitPattern));
    if (!chosen) return;
    // The pattern file itself may be saved over on purpose: it is the target, not an input.
    InputPaths inputs = SlotFilePaths(CurrentSlots(ui), state.programFolder);
    for (std::string& file : OwnFiles(state, false)) inputs.push_back(std::move(file));
    // Refused before the overwrite question, so the user is never asked to confirm replacing one
    // of the inputs.
    if (Status apart = TargetIsNoInput(*chosen, inputs); !apart) {
        Notice(ui, apart.error());
        return;
    }
    if (!ConfirmOverwrite(ui, *chosen)) return;
    if (Status written =
            WriteFileAtomically(*chosen, KitPatternText(PatternOfGrid(state.kit)), inputs);
        !written) {
        Notice(ui, written.error());
        return;
    }
    state.folders.KitPattern = FolderPart(*chosen);
    state.patternFile = *chosen;
    ui.view.SetStatusText("Pattern saved: " + *chosen);
}

void OpenKitMidi(AppState& state) {
    Ui& ui = KitUi(state);
    const std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::OpenKitMidi));
    if (!chosen) return;
    state.folders.KitPattern = FolderPart(*chosen);
    const Result<MidiFile> file = ReadMidiFile(*chosen);
    if (!file) {
        Notice(ui, file.error());
        return;
    }
    // kMostKitSteps is the limit; hits past it are counted in `beyond` instead of being placed.
    const Result<MidiPattern> groove = PatternOfMidi(*file, kMostKitSteps);
    if (!groove) {
        Notice(ui, TextForMessage(*chosen) + ": " + groove.error());
        return;
    }
    // What became of the hits that did not come in as they stand.
    std::vector<std::string> dropped;
    if (groove->beyond > 0) {
        dropped.push_back(std::to_string(groove->beyond) + " beyond the grid's " +
                          std::to_string(kMostKitSteps) + " steps");
    }
    if (groove->doubled > 0) {
        dropped.push_back(std::to_string(groove->doubled) + " on a step taken already");
    }
    if (!groove->withoutSlot.empty()) dropped.push_back(NotesWithoutSlotText(groove->withoutSlot));
    std::string told;
    for (const std::string& part : dropped) told += (told.empty() ? "" : ", ") + part;
    // When nothing was placed, the notice lists every reason a hit was dropped, and the grid stays
    // as it was.
    if (groove->placed == 0) {
        Notice(ui, TextForMessage(*chosen) + ": no hit comes into the grid: " + told);
        return;
    }
    if (Status shown = ShowPatternInGrid(groove->pattern, state.kit); !shown) {
        Notice(ui, TextForMessage(*chosen) + ": " + shown.error());
        return;
    }
    state.patternFile = *chosen;
    state.kitPatternNotShown.clear();
    GridChanged(state);
    // Reports the tempo after ShowPatternInGrid has run, so it is the tempo the grid now holds.
    std::string status = "MIDI file opened: " + *chosen + ": " + std::to_string(groove->placed) +
                         (groove->placed == 1 ? " hit" : " hits") + " at " +
                         std::to_string(state.kit.tempo) + " BPM, " +
                         std::to_string(groove->moved) + " moved to the nearest sixteenth";
    if (!told.empty()) status += "; dropped: " + told;
    if (groove->otherChannels > 0) {
        status += "; " + std::to_string(groove->otherChannels) +
                  (groove->otherChannels == 1 ? " note" : " notes") +
                  " on other channels than 10 left out";
    }
    if (groove->tempoChanges > 0) {
        // tempoChanges counts the changes after the first tempo, so 2 changes read as "of its 3
        // tempos".
        status += "; of its " + std::to_string(groove->tempoChanges + 1) +
                  " tempos the grid keeps the first";
    }
    ui.view.SetStatusText(status);
}

void SaveKitMidi(AppState& state) {
    Ui& ui = KitUi(state);
    const KitPattern pattern = PatternOfGrid(state.kit);
    // Asked before the file dialog, as Export WAV asks: a file of no note plays nothing.
    if (!pattern.HasHits()) {
        Notice(ui, "The pattern has no hits: click the steps where the kit should play.");
        return;
    }
    const std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::SaveKitMidi));
    if (!chosen) return;
    InputPaths inputs = SlotFilePaths(CurrentSlots(ui), state.programFolder);
    for (std::string& file : OwnFiles(state, false)) inputs.push_back(std::move(file));
    if (Status apart = TargetIsNoInput(*chosen, inputs); !apart) {
        Notice(ui, apart.error());
        return;
    }
    if (!ConfirmOverwrite(ui, *chosen)) return;
    // The grid once, as Save Pattern writes it: opened again, it is the same grid.
    const Result<MidiFile> midi = MidiOfPattern(pattern, state.kit.tempo, 1);
    if (!midi) {
        Notice(ui, midi.error());
        return;
    }
    if (Status written = WriteMidiFile(*chosen, *midi, inputs); !written) {
        Notice(ui, written.error());
        return;
    }
    state.folders.KitPattern = FolderPart(*chosen);
    state.patternFile = *chosen;
    // The notes to set in the machine's note map, so it plays the file as this kit.
    std::string notes;
    // One "Key note" pair for each slot with a hit, because PatternOfGrid only makes lines for
    // those slots.
    for (const PatternLine& line : pattern.lines) {
        notes += (notes.empty() ? "" : ", ") +
                 std::string(SlotTable[static_cast<std::size_t>(line.slot)].Key) + " " +
                 std::to_string(DrumNoteOfSlot(line.slot));
    }
    ui.view.SetStatusText("MIDI file saved: " + *chosen + " (" + std::to_string(state.kit.length) +
                          " steps at " + std::to_string(state.kit.tempo) +
                          " BPM, on channel 10: " + notes + ")");
}

void ExportKitWav(AppState& state) {
    Ui& ui = KitUi(state);
    // Asked before the file dialog: there is nothing to write, not even silence.
    if (!PatternOfGrid(state.kit).HasHits()) {
        Notice(ui, "The pattern has no hits: click the steps where the kit should play.");
        return;
    }
    const std::optional<std::string> chosen =
        ui.dialogs.RunFileDialog(DialogRequest(state, FileDialog::SaveKitRender));
    if (!chosen) return;
    const SlotTexts texts = CurrentSlots(ui);
    const InputPaths ownFiles = OwnFiles(state, true);
    // Refused before the overwrite question, with the words WriteKitRender would use.
    InputPaths inputs = SlotFilePaths(texts, state.programFolder);
    inputs.insert(inputs.end(), ownFiles.begin(), ownFiles.end());
    if (Status apart = TargetIsNoInput(*chosen, inputs); !apart) {
        Notice(ui, apart.error());
        return;
    }
    if (!ConfirmOverwrite(ui, *chosen)) return;
    std::vector<std::string> silent;
    auto onFailed = [&](int slot, const std::string&) { silent.emplace_back(KeyOfSlot(slot)); };
    // A placeholder so that the result can be assigned inside the busy-cursor scope and read after
    // the cursor is restored.
    Result<KitRenderSummary> rendered = Failure("");
    {
        BusyCursor busy(ui);
        rendered = WriteKitRender(*chosen, texts, state.programFolder, PatternOfGrid(state.kit),
                                  state.kit.tempo, state.kit.bars, onFailed, ownFiles,
                                  BuildOptions(state));
    }
    if (!rendered) {
        Notice(ui, rendered.error());
        return;
    }
    state.folders.KitRender = FolderPart(*chosen);
    char seconds[32];
    // The length in seconds is samples divided by the slot sample rate, printed with two decimals.
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  static_cast<double>(rendered->samples) / kSlotSampleRate);
    ui.view.SetStatusText(
        "Kit Audition: wrote " + *chosen + " (" + seconds + " s at " +
        std::to_string(state.kit.tempo) + " BPM, " + std::to_string(rendered->clipped) + " sample" +
        (rendered->clipped == 1 ? "" : "s") + " clamped to 16 bits" +
        (rendered->dropped > 0 ? ", " + DroppedHitsText(rendered->dropped) : "") + ")");
    // Shown as a box because an export happens once, unlike the loop's status line.
    if (!silent.empty()) {
        Notice(ui, "The sound file of " + KeyList(silent) + " cannot be opened: " +
                       (silent.size() == 1 ? "it plays" : "they play") + " silence in\n" + *chosen);
    }
}

int StartKitAudition(AppState& state) {
    // Cleared so the first loop reports any missing sounds again, even when they match the last
    // run.
    state.kitSilent.clear();
    state.kitPlaying = true;
    return PlayOneLoop(state);
}

int NextKitLoop(AppState& state) {
    // After Stop this returns 0, which ends the caller's timer.
    if (!state.kitPlaying) return 0;
    return PlayOneLoop(state);
}

void StopKitAudition(AppState& state) {
    state.kitPlaying = false;
    KitUi(state).dialogs.StopSound();
}

void LoadKitFromProject(AppState& state, const std::string& path) {
    // Uses the main window's Ui, not KitUi, because a project is opened from the main window.
    Ui& ui = state.ui;
    const Result<std::optional<KitPattern>> pattern = LoadProjectPattern(path);
    Status shown;
    if (!pattern) {
        shown = pattern.status();
    } else if (pattern->has_value()) {
        shown = ShowPatternInGrid(**pattern, state.kit);
        if (!shown) shown = Failure(TextForMessage(path) + ": " + shown.error());
    } else {
        // A project of an older Brevik: the grid plays on as it is, and saving gives it one.
        state.kitPatternNotShown.clear();
        return;
    }
    if (!shown) {
        // Remembers which project's pattern could not be shown; the next edit of the grid clears
        // it.
        state.kitPatternNotShown = path;
        Notice(ui, shown.error() + "\nThe Kit Audition pattern stays as it was.");
        return;
    }
    state.kitPatternNotShown.clear();
    // Kept in the settings with the paths the opening writes next.
    state.kitUnkept = true;
    ui.view.KitPatternChanged();
}

}  // namespace brevik

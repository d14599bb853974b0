/*
 * Routes files dropped on the window. A single project file opens as a project. Otherwise the
 * files fill slots one after another, starting at the slot they were dropped on. Each file either
 * fills its slot as it is or, if the user chooses, goes through preparation first.
 */
#include "commands/drop_commands.h"

#include "commands/prepare_commands.h"
#include "commands/project_commands.h"
#include "commands/slot_commands.h"
#include "core/audio/sound_check.h"
#include "core/audio/ulaw.h"
#include "core/eprom/slot_table.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

constexpr char kPrepareCaption[] = "Prepare Sound";

void Notice(Ui& ui, const std::string& text, const std::string& caption) {
    ui.dialogs.ShowMessage(text, caption, Buttons::Ok, Icon::None);
}

// A file not ending in .wav counts as not ready without being opened, so it is offered
// preparation.
bool IsReadySlotFile(const std::string& path, const SoundSlot& slot) {
    // Only a WAV file's header is worth reading.
    if (ToLowerAscii(FileNameExtension(path)) != ".wav") return false;
    return IsReadySlotSound(path, CheckSoundHeader(path, slot.CapacityBytes));
}

bool IsUlaw(const std::string& path) {
    return IsUlawFileName(path);
}

bool IsProject(const std::string& path) {
    return ToLowerAscii(FileNameExtension(path)) == ".ini";
}

}  // namespace

void DropFiles(AppState& state, int slot, const std::vector<std::string>& paths) {
    Ui& ui = state.ui;
    // Only a drop of exactly one .ini file opens a project. An .ini among several files is handled
    // like any other sound file.
    if (paths.size() == 1 && IsProject(paths[0])) {
        OpenProjectFile(state, paths[0]);
        return;
    }
    if (slot < 0) return;
    for (const std::string& path : paths) {
        // Three files dropped on the second-to-last slot fill two slots; the third ends the loop
        // and nothing is said about it.
        if (slot >= SlotCount) break;
        if (KindOf(path) == FileKind::Folder) {
            Notice(ui, "A folder cannot go into a slot:\n" + path, "Error");
            continue;  // the slot stays free for the next file
        }
        const SoundSlot& target = SlotTable[static_cast<std::size_t>(slot)];
        // A u-law file, or a path that is not a regular file, is never offered preparation and
        // goes straight to FillSlotFromFile.
        bool offer =
            KindOf(path) == FileKind::Regular && !IsUlaw(path) && !IsReadySlotFile(path, target);
        Answer answer = Answer::UseAsIs;
        if (offer) {
            answer = ui.dialogs.ShowMessage(
                "\"" + FileNamePart(path) +
                    "\" is not a 16-bit mono WAV file at 31250 Hz that fits " +
                    std::string(target.Caption) +
                    ".\nPrepare a copy that does, or use the file as it is?",
                kPrepareCaption, Buttons::PrepareUseAsIsCancel, Icon::Question);
        }
        // Cancel ends the drop here: this file and the ones after it stay out of the slots.
        if (answer == Answer::Cancel) return;
        if (answer == Answer::Prepare) {
            PrepareAndFill(state, slot, path);
        } else {
            FillSlotFromFile(state, slot, path);
        }
        ++slot;
    }
}

}  // namespace brevik

/*
 * Decides whether a write of several files into a folder may proceed, refusing any target that is
 * an input and asking the user at most once about replacing files.
 */
#include "commands/folder_targets.h"

#include "commands/own_input_guard.h"
#include "core/io/file_system.h"

namespace brevik {

bool MayWriteIntoFolder(Ui& ui, const InputPaths& inputs, const std::string& folder,
                        const std::vector<std::string>& targets, const std::string& what,
                        const std::string& caption, bool& force) {
    // Every target is checked against the inputs before any question is asked, so a refusal never
    // follows an overwrite OK.
    for (const std::string& target : targets) {
        if (RefuseOwnInput(ui, target, inputs, caption)) return false;
    }
    for (const std::string& target : targets) {
        // A link counts, even one that leads nowhere: it is replaced, never followed.
        const EntryKind entry = EntryAt(target);
        if (entry != EntryKind::File && entry != EntryKind::Link) continue;
        if (ui.dialogs.ShowMessage(target + " and the other files " + what + " in " + folder +
                                       " will be replaced. Overwrite?",
                                   "Confirm Overwrite", Buttons::OkCancel,
                                   Icon::Warning) != Answer::Ok) {
            return false;
        }
        // One existing file or link is enough to ask, and the answer covers the whole set, so the
        // loop stops here. If nothing is there, force keeps the value it came in with.
        force = true;
        break;
    }
    return true;
}

}  // namespace brevik

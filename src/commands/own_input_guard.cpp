/*
 * Turns TargetIsNoInput into a refusal: on its success the command goes on silently, and on its
 * failure the notice shows its text and the result is true.
 */
#include "commands/own_input_guard.h"

namespace brevik {

bool RefuseOwnInput(Ui& ui, const std::string& target, const InputPaths& inputs,
                    const std::string& caption) {
    const Status own = TargetIsNoInput(target, inputs);
    if (own) return false;
    ui.dialogs.ShowMessage("Operation failed. " + own.error(), caption, Buttons::Ok, Icon::None);
    return true;
}

}  // namespace brevik

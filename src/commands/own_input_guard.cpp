#include "commands/own_input_guard.h"

namespace brevik {

bool RefuseOwnInput(Ui& ui, const std::string& target, const InputPaths& inputs,
                    const std::string& caption) {
    std::string error;
    if (TargetIsNoInput(target, inputs, &error)) return false;
    ui.dialogs.ShowMessage("Operation failed. " + error, caption, Buttons::Ok, Icon::None);
    return true;
}

}  // namespace brevik

#pragma once

#include "commands/app_state.h"
#include "commands/ui.h"

namespace brevik {

// The request for one of the program's file dialogs, with its title, filter, proposed name
// and the initial folder it holds now.
FileDialogRequest DialogRequest(const AppState& state, FileDialog id);

}  // namespace brevik

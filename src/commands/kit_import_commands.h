#pragma once

#include "commands/app_state.h"

namespace brevik {

// Tools > Import Kit...: a drum kit the user has (a Hydrogen drumkit, an SFZ file, a folder of
// sounds) made into slot sounds as brevik-cli kit makes it. The user sees which sound goes
// into which slot and may change any slot's instrument, chooses the folder, and the new
// project is opened in the slots. Nothing is written until the folder is chosen, and then all
// of it or none.
void ImportDrumKit(AppState& state);

}  // namespace brevik

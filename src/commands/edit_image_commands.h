#pragma once

#include <string>

#include "commands/app_state.h"

namespace brevik {

// Tools > "Open EPROM Image for Editing...": an image becomes 24 slot sounds and a project in
// a folder the user confirms, and the project fills the slots, so one sound can be changed
// and the image built again with the other 23 exactly as they were.
void OpenImageForEditing(AppState& state);
// The same for an image chosen already (given to the program when it started).
void OpenImageFileForEditing(AppState& state, const std::string& image);

}  // namespace brevik

#pragma once

#include <string>

#include "commands/app_state.h"

namespace brevik {

void OpenProject(AppState& state);
// Loads a project file chosen already (or dropped on the window), as Open does after its dialog.
void OpenProjectFile(AppState& state, const std::string& path);
void SaveProject(AppState& state);
void NewProject(AppState& state);

}  // namespace brevik

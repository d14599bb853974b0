/*
 * Declares the open, save and new project commands on AppState.
 */
#pragma once

#include "app/app_state.h"

namespace brevik {

void OpenProject(AppState& state);
void SaveProject(AppState& state);
void NewProject(AppState& state);

}  // namespace brevik

#pragma once

#include "commands/app_state.h"

namespace brevik {

// Tools > "Export for Programmer...": an EPROM image (27C400 or 27C160), its checksums shown as
// programmer software shows them, written byte-swapped, as Intel HEX or as S-records.
void ExportForProgrammer(AppState& state);

}  // namespace brevik

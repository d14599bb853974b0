#pragma once

#include "commands/app_state.h"

namespace brevik {

// "Create BIN File for 27C400 EPROM".
void CreateBinFile(AppState& state);
// "Convert 27C400 EPROM BIN File to multi-WAV file".
void CreateWavFile(AppState& state);

// "Create "Vastbank" BIN File (27C160)": shows the dialog, then takes its output folder.
void CreateVastbankBinFile(AppState& state);
// The 27C160 dialog's handlers (bank 1..4).
void BrowseBank(AppState& state, int bank);
void RemoveBank(AppState& state, int bank);
void CreateVastbank(AppState& state);

}  // namespace brevik

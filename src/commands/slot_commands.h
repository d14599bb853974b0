#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/app_state.h"

namespace brevik {

// Browse on a slot (index into SlotTable): choose a sound, check it, fill the slot.
void BrowseSlot(AppState& state, int slot);
// Puts a chosen file into a slot as Browse does: the sound check with all its questions, then
// the edit box, the gauge and the remembered folder. True when the slot was filled.
bool FillSlotFromFile(AppState& state, int slot, const std::string& path);

// Play the slot's WAV file in the background; anything else is silently ignored.
void PlaySlot(AppState& state, int slot);
// The slot row's "Play as Encoded": plays what the image will hold for the slot (cut to its
// range, encoded and decoded back) at 31250 Hz through the same player as Play.
void PlayAsEncoded(AppState& state, int slot);
// Empty the slot.
void RemoveSlot(AppState& state, int slot);

// Checks a chosen sound for a slot of capacityBytes, importing a u-law file (.bin, .obj)
// first. Shows its own questions and notes. The accepted file's path (the imported WAV file
// for a u-law file), or none when it was not accepted.
std::optional<std::string> CheckSoundFile(AppState& state, const std::string& path,
                                          std::uint32_t capacityBytes);

// Takes the folder of the last chosen sound as InstrumentsDir when it is a new folder.
void RememberInstrumentsDir(AppState& state);

// The sample rate dialog's entry check: five digits forming 10000..99999.
bool ParseSampleRateEntry(const std::string& text, std::uint32_t& rate);

// OK in the sample rate dialog: true with the rate, or false after telling the user which
// rates are possible (the dialog then stays open with the entry).
bool AcceptSampleRateEntry(Dialogs& dialogs, const std::string& text, std::uint32_t& rate);

}  // namespace brevik

#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "core/io/atomic_file.h"
#include "core/io/input_file.h"
#include "core/eprom/slot_table.h"

namespace brevik {

// Called once for each slot whose sound file cannot be opened; the build goes on after it.
using SlotOpenFailed = std::function<void(const SoundSlot& slot, const std::string& slotText)>;

// The text shown once per slot whose sound file cannot be opened.
inline constexpr char kSlotOpenFailedText[] =
    "Could not open one or more files. Missing sections. BIN file will be faulty!";

// Opens one slot's sound and skips its 44-byte header. A path at which no file exists is
// looked up again in the program folder (programFolder ends with a separator), so a bare
// name or a path relative to the program finds sounds kept beside it. 0 on success; on
// failure reports through onFailed and returns 1.
int OpenSlotSound(const SoundSlot& slot, const std::string& slotText,
                  const std::string& programFolder, InputFile& soundInput,
                  const SlotOpenFailed& onFailed);

// Reads one 16-bit PCM sample from soundInput and writes its sample code to imageOutput;
// silence once the input is exhausted (or has a last odd byte). Always writes one word.
void EncodeNextSample(std::FILE* soundInput, std::FILE* imageOutput);

// Writes a 27C400 image: the silent header range, then each slot's range in image order,
// filled from the slot's sound (its first 44 bytes skipped) and padded with silence. An empty
// slot, or one whose file cannot be opened, is all silence, so the image is always 524,288
// bytes and every slot keeps its address. 0 when the image was written, 1 when it could not
// be written (the old file is then untouched and `error` says why). The image is never
// written over one of the slot sounds, nor over moreInputs (the project file it came from).
int BuildEpromImage(const std::string& imagePath, const SlotTexts& slotTexts,
                    const std::string& programFolder, const SlotOpenFailed& onSlotOpenFailed,
                    std::string* error = nullptr, const InputPaths& moreInputs = {});

}  // namespace brevik

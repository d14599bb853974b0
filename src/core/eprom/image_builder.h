#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/io/atomic_file.h"
#include "core/io/byte_sink.h"
#include "core/io/byte_source.h"
#include "core/status.h"

namespace brevik {

// Called once for each slot whose sound cannot be opened or read, with the slot (an index
// into SlotTable) and why (naming the file and the system's reason); the build goes on after it.
using SlotFailed = std::function<void(int slot, const std::string& why)>;

// The text shown once per slot whose sound file cannot be opened.
inline constexpr char kSlotOpenFailedText[] =
    "Could not open one or more files. Missing sections. BIN file will be faulty!";

// How an image is built, beyond the slots' sounds: the encoding, a fade before a cut, and who
// hears of the cuts.
struct ImageBuildOptions {
    SlotEncodeOptions encode;
    // Called once for each slot whose sound is longer than its slot, in image order, with the
    // slot (screen order) and what was taken of it (SlotCutText says it).
    std::function<void(int slot, const SlotSound& sound)> onCut;
};

// Writes a 27C400 image to `out`: the silent header range, then each slot's range in image
// order, encoded from the slot's sound by EncodeSlot (its first 44 bytes skipped, silence after
// it). An empty slot, or one whose file cannot be opened or read (reported through
// onSlotFailed, in image order, before the output is committed), is all silence, so the
// image is always 524,288 bytes and every slot keeps its address. The output is opened before
// any sound is read. Each slot text is resolved and its file read once.
Status WriteEpromImage(ByteSink& out, const SlotTexts& slotTexts, const std::string& programFolder,
                       const SlotFailed& onSlotFailed, const ImageBuildOptions& options = {});

// The image written to the file imagePath. Fails when the image could not be written; the old
// file is then untouched. The image is never written over one of the slot sounds, nor over
// moreInputs (the project file it came from).
Status BuildEpromImage(const std::string& imagePath, const SlotTexts& slotTexts,
                       const std::string& programFolder, const SlotFailed& onSlotFailed,
                       const InputPaths& moreInputs = {}, const ImageBuildOptions& options = {});

// The image made in memory.
std::vector<std::uint8_t> BuildImageFromFiles(const SlotTexts& slotTexts,
                                              const std::string& programFolder,
                                              const SlotFailed& onSlotFailed,
                                              const ImageBuildOptions& options = {});

// The files the slot texts name, as the builder resolves them: one per slot with a text.
InputPaths SlotFilePaths(const SlotTexts& slotTexts, const std::string& programFolder);

// The slots' sounds in screen order; null for an empty slot.
using SlotSources = std::array<ByteSource*, SlotCount>;

// The 524,288 bytes of the image WriteEpromImage writes, made from the sources in memory.
std::vector<std::uint8_t> BuildImageBytes(const SlotSources& sounds, const SlotFailed& onSlotFailed,
                                          const ImageBuildOptions& options = {});

}  // namespace brevik

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/eprom/kit_render.h"

// The chip's kit for other drum programs: each slot's sound as the machine plays it, as a WAV
// file, and the text that makes a kit of them, a Hydrogen drumkit.xml or an SFZ file. Each slot
// is keyed to its one General MIDI drum note (DrumNoteOfSlot).
namespace brevik {

enum class KitFormat { Hydrogen, Sfz };

// As --format names them, in the order KitFormat lists them.
inline constexpr std::string_view kKitFormatNames[] = {"hydrogen", "sfz"};
std::optional<KitFormat> KitFormatNamed(std::string_view name);

// A slot's sound in an exported kit: "BD1.wav", beside the kit's text.
std::string KitSoundFileName(int slot);

// The text file of a kit named `name`: "drumkit.xml" for Hydrogen (which looks for that name),
// "NAME.sfz" for SFZ.
std::string KitTextFileName(KitFormat format, std::string_view name);

// Hydrogen's drumkit.xml (as Hydrogen 1.2 reads it): one instrument per slot that has a sound,
// named by its caption, with one layer playing KitSoundFileName at the sample's own level and
// pitch, its MIDI note DrumNoteOfSlot; the two hi-hats share a mute group, so either ends the
// other. `name` is what Hydrogen lists the kit as; it is escaped as XML needs.
std::string HydrogenDrumkitXml(std::string_view name, const KitSounds& sounds);

// An SFZ file: one one-shot region per slot that has a sound, its sample KitSoundFileName and
// its key DrumNoteOfSlot. As on the machine, a new hit of a slot ends its sounding voice (each
// region is choked by its own group), and the two hi-hats share one group, so either ends the
// other.
std::string SfzText(std::string_view name, const KitSounds& sounds);

// The choke group an SFZ region of the slot is in (group= and off_by=), from 1.
int SfzGroupOfSlot(int slot);

// One slot of an exported kit.
struct KitSlotFile {
    int slot = 0;          // screen order
    int note = 0;          // DrumNoteOfSlot
    std::string fileName;  // KitSoundFileName
    std::string wav;       // the whole WAV file: 31250 Hz mono 16-bit
    std::uint64_t samples = 0;
};

// A kit's files, made in memory: the sounds of the slots that have one, and the kit's text.
struct KitFiles {
    std::vector<KitSlotFile> sounds;  // screen order
    std::vector<int> emptySlots;      // slots without a sound, left out of the kit
    std::string textFileName;         // KitTextFileName
    std::string text;
};
KitFiles MakeKitFiles(KitFormat format, std::string_view name, const KitSounds& sounds);

// Text as XML character data or an attribute value: &, <, >, " and ' as entities, bytes that
// are no UTF-8 as U+FFFD, and characters XML 1.0 cannot hold (control characters other than
// tab, line feed and carriage return) left out.
std::string XmlEscaped(std::string_view text);

}  // namespace brevik

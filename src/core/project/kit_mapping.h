#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

// Which sound of a drum kit goes into which of the 24 slots. A kit reader (Hydrogen, SFZ, a
// folder of sounds) gives its instruments; this chooses, for each slot, one sound of one
// instrument, and says what it left out and why. Files are not touched here, so every build
// (the web page too) maps a kit the same way.
namespace brevik {

// One recording of an instrument, for a range of velocities.
struct KitLayer {
    std::string path;  // where the sound is, as the reader resolved it
    std::string file;  // as the kit names it, for the user
    // The velocities it plays for, 0 to 127.
    int lowVelocity = 0;
    int highVelocity = 127;
    bool present = true;   // false: the kit names a file that is not there
    bool readable = true;  // false: there, but no sound preparing can read
    // Its length in seconds, where it could be read; the choice between sounds for one slot
    // goes by it.
    std::optional<double> seconds;
};

struct KitInstrument {
    std::string name;
    std::optional<int> note;  // its General MIDI drum note, where the kit gives one
    std::vector<KitLayer> layers;
};

// A kit as a reader found it.
struct KitSource {
    std::string name;  // what the project file is named after
    std::vector<KitInstrument> instruments;
    // What the reader passed over and the user should know of (an SFZ #include, a Hydrogen
    // instrument without a layer), one line each.
    std::vector<std::string> notes;
    // What must live while the kit's paths are used: an archive's unpacked folder.
    std::shared_ptr<void> keep;
};

// A line of a map file: SLOT = instrument name or file.
struct KitMapLine {
    int slot = -1;     // index into SlotTable
    std::string what;  // an instrument's name, or a sound file as the kit names it
    int line = 0;      // in the file, from 1
};

// Reads a map file's text: one "SLOT = name or file" a line, # starts a comment, blank lines
// are passed over. A line that is none of these, a key that is no slot, or a slot given twice
// is refused, naming `fileName` and the line.
Result<std::vector<KitMapLine>> ParseKitMap(std::string_view text, const std::string& fileName);

// Why a slot holds what it holds.
enum class KitChoiceBasis { Map, Note, Name };

struct KitChoice {
    int slot = -1;               // index into SlotTable
    std::size_t instrument = 0;  // index into KitSource::instruments
    std::size_t layer = 0;       // index into its layers
    KitChoiceBasis basis = KitChoiceBasis::Name;
    int preferredSlot = -1;  // the slot the note or name leads to (another of its kind
                             // when that was taken)
};

struct KitLeftOut {
    std::size_t instrument = 0;
    std::string why;
};

struct KitMapping {
    std::vector<KitChoice> choices;   // in slot order
    std::vector<KitLeftOut> leftOut;  // in the kit's order
    std::vector<int> emptySlots;      // in slot order
};

// The layer of an instrument that plays nearest full velocity, among those present and
// readable; none when there is no such layer.
std::optional<std::size_t> LoudestLayer(const KitInstrument& instrument);

// The slot an instrument leads to, and by what: its note where it has one that leads to a
// slot, unless its name names a slot of another kind (a Hydrogen kit's notes are Hydrogen's
// default, 36 upwards in the kit's order, unless its author set them); else its name, else its
// loudest layer's file name. -1 when none does.
int PreferredSlot(const KitInstrument& instrument, KitChoiceBasis* basis = nullptr);

// How much of a sound of `seconds` a slot cannot hold, in seconds (0 when it fits; unknown
// lengths count as fitting).
double LostToSlot(int slot, std::optional<double> seconds);

// Maps a kit to the slots:
// - the map's lines first: an instrument by its name (letter case ignored), or a file by its
//   name as the kit gives it, or its file name alone; a line that matches nothing is refused,
//   naming the file and the line;
// - then each instrument by PreferredSlot, with its loudest layer present. Of several for one
//   slot, the one that loses least to the slot's length takes it (in the kit's order where
//   they lose the same); each other goes to the next free slot of the same kind
//   (SlotsOfTheSameKind: a kit's three kicks fill BD1, BD2 and BD3), or is left out, named.
Result<KitMapping> MapKit(const KitSource& kit, const std::vector<KitMapLine>& map,
                          const std::string& mapFileName = {});

// The words a choice's basis is shown with: "map", "note 36", "name".
std::string KitBasisText(const KitChoice& choice, const KitInstrument& instrument);

// The table of notes and name words that lead to each slot, as `brevik-cli kit --list-map`
// prints it.
std::string KitMapTableText();

}  // namespace brevik

/*
 * Chooses which sound of a kit goes into each slot, without touching any file. ParseKitMap turns
 * the user's map text into KitMapLines. MapKit places those lines first and marks their
 * instruments as taken. It then sends each other instrument's loudest layer to the slot
 * PreferredSlot gives (its note, its name, or its loudest file's stem). Where several sounds want
 * one slot, LostToSlot settles which one takes it, and the others move to free slots of the same
 * kind or are left out. KitBasisText and KitMapTableText put choices and rules into words.
 */
#include "core/project/kit_mapping.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/eprom/drum_notes.h"
#include "core/eprom/slot_table.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// LostToSlot turns a slot's capacity into seconds at this rate, counting two bytes per sample.
constexpr double kSlotRate = 31250.0;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// True when `b` is among the slots SlotsOfTheSameKind lists for `a`.
bool SameKind(int a, int b) {
    const std::span<const int> kind = SlotsOfTheSameKind(a);
    return std::find(kind.begin(), kind.end(), b) != kind.end();
}

std::string KeyText(int slot) {
    return std::string(SlotTable[static_cast<std::size_t>(slot)].Key);
}

// The file name of a path as the kit gives it, with either separator.
std::string BaseName(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// Only the last extension goes, and a leading dot is kept: "kick.01.wav" gives "kick.01", and
// ".wav" stays ".wav".
std::string Stem(std::string_view file) {
    std::string base = BaseName(file);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

// The instrument and layer a map line names: an instrument by name first, then a file as the
// kit gives it, then a file name alone.
std::optional<std::pair<std::size_t, std::optional<std::size_t>>> Find(const KitSource& kit,
                                                                       std::string_view what) {
    // An instrument's name wins over any file. A match by name returns no layer, so the caller
    // picks the loudest.
    for (std::size_t i = 0; i < kit.instruments.size(); ++i) {
        if (EqualsIgnoreAsciiCase(kit.instruments[i].name, what)) {
            return std::pair{i, std::optional<std::size_t>()};
        }
    }
    // The full kit-given path is tried across every instrument before the base name alone, so
    // "Kicks/kick.wav" can single out one of two kick.wav files. A base-name match goes to the
    // first instrument in kit order.
    for (const bool baseOnly : {false, true}) {
        for (std::size_t i = 0; i < kit.instruments.size(); ++i) {
            const auto& layers = kit.instruments[i].layers;
            for (std::size_t l = 0; l < layers.size(); ++l) {
                const std::string name = baseOnly ? BaseName(layers[l].file) : layers[l].file;
                if (EqualsIgnoreAsciiCase(name, what)) return std::pair{i, std::optional(l)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<KitMapLine>> ParseKitMap(std::string_view text, const std::string& fileName) {
    std::vector<KitMapLine> lines;
    // Every line is counted, comments and blank ones too, so the numbers in messages match the
    // file as the user sees it.
    int number = 0;
    auto refuse = [&](const std::string& why) {
        return Failure(TextForMessage(fileName) + ", line " + std::to_string(number) + ": " + why);
    };
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the rest is the last line. A text ending in '\n' ends the loop with no
        // empty extra line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A '#' anywhere cuts the rest of the line, so a name containing '#' cannot be given.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = Trim(line);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return refuse("not 'SLOT = instrument name or file': " + TextForMessage(line));
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view what = Trim(line.substr(equals + 1));
        const int slot = FindSlotIgnoringCase(key);
        if (slot < 0) {
            return refuse("'" + TextForMessage(key) + "' is no slot (see 'brevik-cli slots')");
        }
        if (what.empty()) return refuse("no instrument or file after " + KeyText(slot) + " =");
        // Only slots must differ between lines. The same instrument on two lines is accepted here.
        for (const KitMapLine& earlier : lines) {
            if (earlier.slot == slot) {
                return refuse(KeyText(slot) + " is given twice (first on line " +
                              std::to_string(earlier.line) + ")");
            }
        }
        lines.push_back({slot, std::string(what), number});
    }
    return lines;
}

// For layers at velocities 0-63, 64-127 and 96-127 this picks 96-127: it has the same top as
// 64-127 and a higher bottom. On a full tie the earlier layer stays.
std::optional<std::size_t> LoudestLayer(const KitInstrument& instrument) {
    std::optional<std::size_t> best;
    for (std::size_t l = 0; l < instrument.layers.size(); ++l) {
        const KitLayer& layer = instrument.layers[l];
        if (!layer.present || !layer.readable) continue;
        if (!best) {
            best = l;
            continue;
        }
        const KitLayer& b = instrument.layers[*best];
        // Nearest full velocity: the highest top, then the highest bottom (the narrower
        // range at the top is the harder hit).
        if (layer.highVelocity > b.highVelocity ||
            (layer.highVelocity == b.highVelocity && layer.lowVelocity > b.lowVelocity)) {
            best = l;
        }
    }
    return best;
}

int PreferredSlot(const KitInstrument& instrument, KitChoiceBasis* basis) {
    // When the instrument's name leads nowhere, the stem of its loudest file is tried: a layer
    // "Kick 01.wav" is looked up as "Kick 01".
    int byName = SlotOfInstrumentName(instrument.name);
    if (byName < 0) {
        if (const std::optional<std::size_t> l = LoudestLayer(instrument)) {
            byName = SlotOfInstrumentName(Stem(instrument.layers[*l].file));
        }
    }
    const int byNote = instrument.note ? SlotOfDrumNote(*instrument.note) : -1;
    // The note decides unless the name leads to a slot of another kind, so a default note that
    // lands on the wrong kind of slot gives way to the name.
    if (byNote >= 0 && (byName < 0 || SameKind(byNote, byName))) {
        if (basis) *basis = KitChoiceBasis::Note;
        return byNote;
    }
    if (basis) *basis = KitChoiceBasis::Name;
    return byName;
}

double LostToSlot(int slot, std::optional<double> seconds) {
    if (!seconds || slot < 0 || slot >= SlotCount) return 0;
    // For example, a capacity of 62500 bytes holds 31250 samples, which is 1.0 s, so a 1.5 s sound
    // loses 0.5.
    const double holds = SlotTable[static_cast<std::size_t>(slot)].CapacityBytes / 2 / kSlotRate;
    return std::max(0.0, *seconds - holds);
}

Result<KitMapping> MapKit(const KitSource& kit, const std::vector<KitMapLine>& map,
                          const std::string& mapFileName) {
    KitMapping mapping;
    std::array<std::optional<KitChoice>, SlotCount> slots;
    // Indexed like kit.instruments. It keeps instruments placed by the map out of the automatic
    // pass.
    std::vector<bool> taken(kit.instruments.size(), false);

    for (const KitMapLine& line : map) {
        const auto found = Find(kit, line.what);
        if (!found) {
            return Failure(TextForMessage(mapFileName) + ", line " + std::to_string(line.line) +
                           ": the kit has no instrument or file '" + TextForMessage(line.what) +
                           "'");
        }
        const auto [instrument, layer] = *found;
        // A file line pins that very layer. A name line takes the instrument's loudest layer.
        const std::optional<std::size_t> chosen =
            layer ? layer : LoudestLayer(kit.instruments[instrument]);
        const std::vector<KitLayer>& layers = kit.instruments[instrument].layers;
        const auto usable = [&](std::size_t l) { return layers[l].present && layers[l].readable; };
        if (!chosen || !usable(*chosen)) {
            return Failure(TextForMessage(mapFileName) + ", line " + std::to_string(line.line) +
                           ": the sound of '" + TextForMessage(line.what) +
                           "' is missing or cannot be read");
        }
        slots[static_cast<std::size_t>(line.slot)] =
            KitChoice{line.slot, instrument, *chosen, KitChoiceBasis::Map, line.slot};
        taken[instrument] = true;
    }

    struct Candidate {
        std::size_t instrument;
        std::size_t layer;
        int slot;
        KitChoiceBasis basis;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < kit.instruments.size(); ++i) {
        if (taken[i]) continue;
        const KitInstrument& instrument = kit.instruments[i];
        const std::optional<std::size_t> layer = LoudestLayer(instrument);
        // The reason shown comes from the first layer alone, whichever layer was at fault.
        if (!layer) {
            std::string why = "it has no sound";
            if (!instrument.layers.empty()) {
                const KitLayer& first = instrument.layers.front();
                why = (first.present ? "its sound cannot be read: " : "its sound is missing: ") +
                      TextForMessage(first.file);
            }
            mapping.leftOut.push_back({i, why});
            continue;
        }
        KitChoiceBasis basis = KitChoiceBasis::Name;
        // `basis` starts as Name because PreferredSlot writes it only when given a pointer, and it
        // is given one here.
        const int slot = PreferredSlot(instrument, &basis);
        if (slot < 0) {
            mapping.leftOut.push_back(
                {i, "neither its note nor its name leads to a slot (use --map to place it)"});
            continue;
        }
        candidates.push_back({i, *layer, slot, basis});
    }
    auto lost = [&](const Candidate& c, int slot) {
        return LostToSlot(slot, kit.instruments[c.instrument].layers[c.layer].seconds);
    };
    // Each slot goes to the sound that loses least to it, in the kit's order where they lose
    // the same; the others then take the free slots of their kind, again least loss first.
    std::vector<Candidate> waiting;
    // Slots are visited in index order. A slot already filled by the map sends all its candidates
    // to `waiting`.
    for (int slot = 0; slot < SlotCount; ++slot) {
        std::vector<Candidate> forSlot;
        for (const Candidate& c : candidates) {
            if (c.slot == slot) forSlot.push_back(c);
        }
        std::stable_sort(
            forSlot.begin(), forSlot.end(),
            [&](const Candidate& a, const Candidate& b) { return lost(a, slot) < lost(b, slot); });
        for (const Candidate& c : forSlot) {
            auto& place = slots[static_cast<std::size_t>(slot)];
            if (!place) {
                place = KitChoice{slot, c.instrument, c.layer, c.basis, slot};
            } else {
                waiting.push_back(c);
            }
        }
    }
    // Displaced sounds are sorted by their loss to the slot they wanted, then by kit order, so the
    // fittest ones reach the free slots of their kind first.
    std::stable_sort(waiting.begin(), waiting.end(), [&](const Candidate& a, const Candidate& b) {
        if (lost(a, a.slot) != lost(b, b.slot)) return lost(a, a.slot) < lost(b, b.slot);
        return a.instrument < b.instrument;
    });
    for (const Candidate& c : waiting) {
        bool placed = false;
        // A sound takes the first free slot in SlotsOfTheSameKind's order. preferredSlot still
        // records the slot it wanted.
        for (const int other : SlotsOfTheSameKind(c.slot)) {
            auto& place = slots[static_cast<std::size_t>(other)];
            if (place) continue;
            place = KitChoice{other, c.instrument, c.layer, c.basis, c.slot};
            placed = true;
            break;
        }
        // Here every slot of the kind is full, so dereferencing each one below has a value.
        if (!placed) {
            std::string full;
            for (const int other : SlotsOfTheSameKind(c.slot)) {
                full += (full.empty() ? "" : ", ") + KeyText(other) + " holds " +
                        kit.instruments[slots[static_cast<std::size_t>(other)]->instrument].name;
            }
            mapping.leftOut.push_back({c.instrument, "no free slot of its kind (" + full + ")"});
        }
    }
    // Entries come from two passes, and sorting by instrument restores kit order. Each instrument
    // appears at most once, so ties cannot arise.
    std::sort(mapping.leftOut.begin(), mapping.leftOut.end(),
              [](const KitLeftOut& a, const KitLeftOut& b) { return a.instrument < b.instrument; });
    // Choices come out in slot order. Every slot appears either in `choices` or in `emptySlots`.
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (slots[static_cast<std::size_t>(slot)]) {
            mapping.choices.push_back(*slots[static_cast<std::size_t>(slot)]);
        } else {
            mapping.emptySlots.push_back(slot);
        }
    }
    return mapping;
}

std::string KitBasisText(const KitChoice& choice, const KitInstrument& instrument) {
    switch (choice.basis) {
        case KitChoiceBasis::Map:
            return "map";
        case KitChoiceBasis::Note:
            // The Note basis is set only when the instrument has a note, so the 0 is never shown
            // for one that does.
            return "note " + std::to_string(instrument.note.value_or(0));
        case KitChoiceBasis::Name:
            break;
    }
    return "name";
}

std::string KitMapTableText() {
    std::string text = "General MIDI drum notes:\n";
    for (const DrumNote& note : DrumNotes()) {
        std::string key(note.key);
        // resize pads shorter keys and cuts longer ones to six characters, which keeps the columns
        // aligned.
        key.resize(6, ' ');
        text += "  " + std::to_string(note.note) + "  " + key + std::string(note.name) + "\n";
    }
    text +=
        "Instrument names (letter case, spaces, _ - . and digits ignored; the first rule that\n"
        "matches decides; a slot's own key, such as BD2, names that slot):\n";
    for (const DrumNameRule& rule : DrumNameRules()) {
        std::string key(rule.key);
        key.resize(6, ' ');
        std::string words;
        for (std::string_view word : rule.words)
            words += (words.empty() ? "" : " ") + std::string(word);
        // The quoted pair is listed only for rules that have one.
        if (!rule.pair[0].empty()) {
            words += " \"" + std::string(rule.pair[0]) + " " + std::string(rule.pair[1]) + "\"";
        }
        std::string with;
        for (std::string_view word : rule.with)
            with += (with.empty() ? "" : " ") + std::string(word);
        text += "  " + key + words + (with.empty() ? "" : ", with one of: " + with) + "\n";
    }
    text += "A second sound of a kind goes to the next free slot of that kind:\n";
    for (int slot = 0; slot < SlotCount; ++slot) {
        const std::span<const int> kind = SlotsOfTheSameKind(slot);
        // Each kind once, from the slot it starts at.
        if (kind.size() < 2 || *std::min_element(kind.begin(), kind.end()) != slot) continue;
        std::string keys;
        for (const int other : kind) keys += " " + KeyText(other);
        text += " " + keys + "\n";
    }
    return text;
}

}  // namespace brevik

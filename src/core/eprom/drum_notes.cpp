/*
 * Maps between the slots, General MIDI drum notes and free-form instrument names, using only
 * constant tables. A note is found by number in kDrumNotes and its key is turned into a slot by
 * FindSlot; the other way, a slot's key is read from SlotTable and its one written note looked up
 * in kSlotNotes. A name is tried first as a slot key ignoring case, then split by Words into
 * lower-case words that are checked against kNameRules in order, where the first matching rule
 * gives the key. SlotsOfTheSameKind builds its preference lists on its first call and hands out
 * spans into that static storage.
 */
#include "core/eprom/drum_notes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/eprom/slot_table.h"

namespace brevik {
namespace {

// In note order. The first note of each slot in kSlotNotes below is the one it is written as.
constexpr std::array<DrumNote, 36> kDrumNotes = {{
    {34, "BD3", "(below the General MIDI kicks)"},
    {35, "BD2", "Acoustic Bass Drum"},
    {36, "BD1", "Bass Drum 1"},
    {37, "SD3", "Side Stick"},
    {38, "SD1", "Acoustic Snare"},
    {39, "Clps", "Hand Clap"},
    {40, "SD2", "Electric Snare"},
    {41, "TomL", "Low Floor Tom"},
    {42, "HHCL", "Closed Hi-Hat"},
    {43, "TomL", "High Floor Tom"},
    {44, "HHCL", "Pedal Hi-Hat"},
    {45, "TomM", "Low Tom"},
    {46, "HHOP", "Open Hi-Hat"},
    {47, "TomM", "Low-Mid Tom"},
    {48, "TomH", "Hi-Mid Tom"},
    {49, "Crs1", "Crash Cymbal 1"},
    {50, "TomH", "High Tom"},
    {51, "Rid1", "Ride Cymbal 1"},
    {52, "Chna", "Chinese Cymbal"},
    {53, "Rid2", "Ride Bell"},
    {54, "Tamb", "Tambourine"},
    {55, "Crs2", "Splash Cymbal"},
    {56, "Cowb", "Cowbell"},
    {57, "Crs2", "Crash Cymbal 2"},
    {59, "Rid2", "Ride Cymbal 2"},
    {62, "Cong", "Mute Hi Conga"},
    {63, "Cong", "Open Hi Conga"},
    {64, "Cong", "Low Conga"},
    {65, "Timb", "High Timbale"},
    {66, "Timb", "Low Timbale"},
    {67, "Agog", "High Agogo"},
    {68, "Agog", "Low Agogo"},
    {69, "Shak", "Cabasa"},
    {70, "Shak", "Maracas"},
    {75, "Clvs", "Claves"},
    {82, "Shak", "Shaker"},
}};

// The General MIDI drum notes (with those General MIDI 2 adds at both ends) that lead to no
// slot: named only, so a note left out can be told.
constexpr std::array<DrumNote, 25> kNotesWithoutSlot = {{
    {27, "", "High Q"},          {28, "", "Slap"},          {29, "", "Scratch Push"},
    {30, "", "Scratch Pull"},    {31, "", "Sticks"},        {32, "", "Square Click"},
    {33, "", "Metronome Click"}, {58, "", "Vibraslap"},     {60, "", "Hi Bongo"},
    {61, "", "Low Bongo"},       {71, "", "Short Whistle"}, {72, "", "Long Whistle"},
    {73, "", "Short Guiro"},     {74, "", "Long Guiro"},    {76, "", "Hi Wood Block"},
    {77, "", "Low Wood Block"},  {78, "", "Mute Cuica"},    {79, "", "Open Cuica"},
    {80, "", "Mute Triangle"},   {81, "", "Open Triangle"}, {83, "", "Jingle Bell"},
    {84, "", "Bell Tree"},       {85, "", "Castanets"},     {86, "", "Mute Surdo"},
    {87, "", "Open Surdo"},
}};

// The note each slot is written as, by key.
struct SlotNote {
    std::string_view key;
    int note;
};
// Each of these notes is listed in kDrumNotes with the same key, so
// SlotOfDrumNote(DrumNoteOfSlot(s)) gives s back. For a key with several notes, such as TomL with
// 41 and 43, this table picks the one written out.
constexpr std::array<SlotNote, SlotCount> kSlotNotes = {{
    {"BD1", 36},  {"BD2", 35},  {"BD3", 34},  {"SD1", 38},  {"SD2", 40},  {"SD3", 37},
    {"TomH", 50}, {"TomM", 47}, {"TomL", 43}, {"Cowb", 56}, {"Clps", 39}, {"Shak", 70},
    {"Agog", 67}, {"Cong", 63}, {"Tamb", 54}, {"HHCL", 42}, {"HHOP", 46}, {"Timb", 65},
    {"Rid1", 51}, {"Rid2", 59}, {"Clvs", 75}, {"Crs1", 49}, {"Crs2", 57}, {"Chna", 52},
}};

// Words of a name in lower case: split at anything but a letter, at a change between letters
// and digits, and where a lower-case letter meets an upper-case one ("hiHat").
std::vector<std::string> Words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    // Clears after the move because a moved-from string is valid but unspecified; without the
    // clear, a new word could start with leftover letters.
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    char previous = 0;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool letter = std::isalpha(u) != 0;
        const bool digit = std::isdigit(u) != 0;
        if (!letter && !digit) {
            flush();
        } else if (!word.empty()) {
            const auto p = static_cast<unsigned char>(previous);
            // A change from letters to digits or back splits: "Kick2" gives kick, 2.
            const bool kindChanges = (std::isdigit(p) != 0) != digit;
            // Only a lower-case letter followed by an upper-case one splits. A run of capitals
            // such as "HHOP" stays one word, while "hiHatClosed" gives hi, hat, closed.
            const bool camel = std::islower(p) != 0 && std::isupper(u) != 0;
            if (kindChanges || camel) flush();
        }
        if (letter || digit) word.push_back(static_cast<char>(std::tolower(u)));
        previous = c;
    }
    // The last word has no separator after it. An empty or all-separator name yields no words, so
    // no rule can match.
    flush();
    return words;
}

bool Has(const std::vector<std::string>& words, std::span<const std::string_view> any) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        return std::find(any.begin(), any.end(), w) != any.end();
    });
}

// The two words must be adjacent and in this order, so "Drum Bass" does not match bass, drum. The
// i + 1 bound keeps an empty list from wrapping around.
bool HasPair(const std::vector<std::string>& words, std::string_view first,
             std::string_view second) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == first && words[i + 1] == second) return true;
    }
    return false;
}

// The words of each kind, shared by the rules below that need them.
constexpr std::string_view kRim[] = {"rim", "rimshot", "sidestick", "stick", "xstick"};
constexpr std::string_view kKick[] = {"kick", "kickdrum", "bd", "bassdrum", "kik", "kd", "kicks"};
constexpr std::string_view kSnare[] = {"snare", "sd", "snaredrum", "sn", "snares"};
constexpr std::string_view kHat[] = {"hat", "hihat", "hh",  "hats", "hihats", "chh",
                                     "ohh", "phh",   "hhc", "hho",  "ch",     "oh"};
// Shares oh, ohh and hho with kHat, so a lone "OH" satisfies both parts of the open-hat rule,
// while "CH" matches only kHat and falls through to the closed hat.
constexpr std::string_view kOpen[] = {"open", "ohh", "op", "o", "hho", "oh"};
constexpr std::string_view kTom[] = {"tom", "toms", "floortom", "tomtom"};
// Single letters such as l here and h in kHigh let "Tom L" and "TomH" (split as tom, h) reach
// their slots.
constexpr std::string_view kLow[] = {"floor", "low", "lo", "l"};
constexpr std::string_view kHigh[] = {"high", "hi", "h"};
// A cymbal that says no more is most often a crash (a TR-808's "Cymbal").
constexpr std::string_view kCrash[] = {"crash", "crsh",    "crs",    "cymbal",
                                       "cym",   "crashes", "cymbals"};
constexpr std::string_view kSplash[] = {"splash"};
constexpr std::string_view kRide[] = {"ride", "rid", "rides"};
constexpr std::string_view kBell[] = {"bell"};
constexpr std::string_view kChina[] = {"china", "chinese", "chna"};
constexpr std::string_view kClap[] = {"clap", "claps", "handclap", "handclaps",
                                      "clp",  "snap",  "snaps",    "fingersnap"};
constexpr std::string_view kCowbell[] = {"cowbell", "cowb", "cow", "cowbells"};
constexpr std::string_view kTambourine[] = {"tambourine", "tamb", "tambo", "tamborine",
                                            "tambourines"};
constexpr std::string_view kShaker[] = {"shaker", "shake",  "shk",  "maracas",
                                        "maraca", "cabasa", "shak", "shakers"};
constexpr std::string_view kAgogo[] = {"agogo", "agogos", "agog"};
constexpr std::string_view kConga[] = {"conga", "congas", "tumba", "quinto",
                                       "cong",  "bongo",  "bongos"};
constexpr std::string_view kTimbale[] = {"timbale", "timbales", "timb"};
constexpr std::string_view kClave[] = {"clave", "claves", "clvs", "woodblock", "block"};

// In the order they are tried: the rim before the snare ("Snare Rim" is a rim), the hats
// before the toms ("hi" is in both), a qualified kind before the plain one.
constexpr DrumNameRule kNameRules[] = {
    {"SD3", kRim, {}, {"side", "stick"}},
    {"BD1", kKick, {}, {"bass", "drum"}},
    {"SD1", kSnare},
    {"HHOP", kHat, kOpen},
    {"HHCL", kHat},
    {"TomL", kTom, kLow},
    {"TomH", kTom, kHigh},
    {"TomM", kTom},
    {"Crs1", kCrash},
    {"Crs2", kSplash},
    {"Rid2", kRide, kBell},
    {"Rid1", kRide},
    {"Chna", kChina},
    {"Clps", kClap},
    {"Cowb", kCowbell},
    {"Tamb", kTambourine},
    {"Shak", kShaker},
    {"Agog", kAgogo},
    {"Cong", kConga},
    {"Timb", kTimbale},
    {"Clvs", kClave},
};

// The kind comes from a single word or the adjacent pair, and `with` then narrows it. "Ride Bell"
// gives ride, bell and passes the Rid2 rule, while "Ride" alone fails that rule and reaches Rid1.
bool Matches(const DrumNameRule& rule, const std::vector<std::string>& w) {
    const bool kind =
        Has(w, rule.words) || (!rule.pair[0].empty() && HasPair(w, rule.pair[0], rule.pair[1]));
    return kind && (rule.with.empty() || Has(w, rule.with));
}

// The first match in kNameRules order wins. "Floor Tom" gives floor, tom and stops at TomL before
// the plain TomM rule. An empty key means that no rule fitted.
std::string_view KeyOfName(const std::vector<std::string>& w) {
    for (const DrumNameRule& rule : kNameRules) {
        if (Matches(rule, w)) return rule.key;
    }
    return {};
}

int SlotOfKey(std::string_view key) {
    return key.empty() ? -1 : FindSlot(key);
}

}  // namespace

std::span<const DrumNote> DrumNotes() {
    return kDrumNotes;
}

std::span<const DrumNameRule> DrumNameRules() {
    return kNameRules;
}

// Linear search by note number. A listed note gives its key's slot, e.g. 44 (Pedal Hi-Hat) gives
// the HHCL slot, and an unlisted note such as 58 gives -1.
int SlotOfDrumNote(int note) {
    auto it = std::find_if(kDrumNotes.begin(), kDrumNotes.end(),
                           [&](const DrumNote& d) { return d.note == note; });
    return it == kDrumNotes.end() ? -1 : SlotOfKey(it->key);
}

// A slot out of range gives -1 before SlotTable is indexed. Otherwise the slot's key is looked up
// in kSlotNotes, so the slot keyed Rid2 gives 59.
int DrumNoteOfSlot(int slot) {
    if (slot < 0 || slot >= SlotCount) return -1;
    const std::string_view key = SlotTable[static_cast<std::size_t>(slot)].Key;
    auto it = std::find_if(kSlotNotes.begin(), kSlotNotes.end(),
                           [&](const SlotNote& s) { return s.key == key; });
    return it == kSlotNotes.end() ? -1 : it->note;
}

// Searches the slot notes first, then the named-only ones. So 72 finds "Long Whistle" in the
// second table, and a note in neither, such as 90, gives an empty view.
std::string_view DrumNoteName(int note) {
    for (const auto& table :
         {std::span<const DrumNote>(kDrumNotes), std::span<const DrumNote>(kNotesWithoutSlot)}) {
        for (const DrumNote& d : table) {
            if (d.note == note) return d.name;
        }
    }
    return {};
}

int SlotOfInstrumentName(std::string_view name) {
    // A slot's own key ("BD2", "hhop") names that slot, not just its kind.
    if (const int exact = FindSlotIgnoringCase(name); exact >= 0) return exact;
    // Otherwise the name is split into words and matched by rule: "hh_open" gives hh, open and
    // matches the HHOP rule.
    return SlotOfKey(KeyOfName(Words(name)));
}

std::span<const int> SlotsOfTheSameKind(int slot) {
    // Built once from the keys: each kind in its order of preference.
    static const auto kinds = [] {
        // Only these kinds have more than one slot; every other slot's list holds just itself.
        const std::array<std::vector<std::string_view>, 5> groups = {{
            {"BD1", "BD2", "BD3"},
            {"SD1", "SD2", "SD3"},
            {"TomH", "TomM", "TomL"},
            {"Crs1", "Crs2"},
            {"Rid1", "Rid2"},
        }};
        std::array<std::vector<int>, SlotCount> result;
        for (int s = 0; s < SlotCount; ++s) result[static_cast<std::size_t>(s)] = {s};
        // For each key in a group, the other keys follow in the group's order: BD2 gets BD2, BD1,
        // BD3, and BD3 gets BD3, BD1, BD2.
        for (const auto& group : groups) {
            for (std::string_view key : group) {
                auto& list = result[static_cast<std::size_t>(FindSlot(key))];
                for (std::string_view other : group) {
                    if (other != key) list.push_back(FindSlot(other));
                }
            }
        }
        return result;
    }();
    // The lists are built on the first call, whatever the argument; an out-of-range slot then gets
    // an empty span. The span points into static storage, so it stays valid for the rest of the
    // program.
    if (slot < 0 || slot >= SlotCount) return {};
    return kinds[static_cast<std::size_t>(slot)];
}

}  // namespace brevik

// SFZ files come from anywhere. Whatever reads as a kit must map to the slots without a slot
// taken twice; a map file's text is read by the same hands.
#include <array>
#include <cstdlib>
#include <string_view>

#include "core/eprom/slot_table.h"
#include "core/project/kit_mapping.h"
#include "core/project/kit_source_sfz.h"

// The same bytes are read twice, as a kit map and as SFZ text, and each result is checked against
// the rules it must keep; std::abort turns a broken rule into a crash the fuzzer reports, while a
// refused input simply returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A map that parses names only real slots, 0 to SlotCount-1, and something for each of them; a
    // refused map is not an error.
    const Result<std::vector<KitMapLine>> map = ParseKitMap(text, "kit.map");
    if (map) {
        for (const KitMapLine& line : *map) {
            if (line.slot < 0 || line.slot >= SlotCount || line.what.empty()) std::abort();
        }
    }
    const Result<KitSource> kit = ParseSfzText(text, "kit.sfz");
    if (!kit) return 0;
    if (kit->instruments.empty()) std::abort();
    std::size_t layers = 0;
    for (const KitInstrument& instrument : kit->instruments) {
        if (instrument.layers.empty()) std::abort();
        if (instrument.note && (*instrument.note < 0 || *instrument.note > 127)) std::abort();
        for (const KitLayer& layer : instrument.layers) {
            if (layer.file.empty() || layer.lowVelocity < 0 || layer.highVelocity > 127)
                std::abort();
            ++layers;
        }
    }
    // Layers are counted over all instruments together, so the limit holds for the kit as a whole,
    // not per instrument.
    if (layers > kMaxSfzRegions) std::abort();
    const Result<KitMapping> mapping = MapKit(*kit, {});
    if (!mapping) std::abort();
    // Each chosen slot is marked here, so a second choice of the same slot aborts before the count
    // check below.
    std::array<bool, SlotCount> taken{};
    for (const KitChoice& choice : mapping->choices) {
        if (choice.slot < 0 || choice.slot >= SlotCount ||
            taken[static_cast<std::size_t>(choice.slot)])
            std::abort();
        taken[static_cast<std::size_t>(choice.slot)] = true;
    }
    if (mapping->choices.size() + mapping->emptySlots.size() != SlotCount) std::abort();
    return 0;
}

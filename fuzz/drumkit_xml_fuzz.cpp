// A drumkit.xml comes from anywhere (a download, an archive). pugixml reads it; whatever reads
// as a kit must map to the slots without a slot taken twice.
#include <array>
#include <cstdlib>
#include <string_view>

#include "core/eprom/slot_table.h"
#include "core/project/kit_mapping.h"
#include "core/project/kit_source_hydrogen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<KitSource> kit = ParseDrumkitXml(text, "drumkit.xml");
    if (!kit) {
        if (kit.error().empty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (const KitInstrument& instrument : kit->instruments) {
        if (instrument.layers.empty()) std::abort();
        for (const KitLayer& layer : instrument.layers) {
            if (layer.file.empty() || layer.lowVelocity < 0 || layer.highVelocity > 127)
                std::abort();
        }
    }
    const Result<KitMapping> mapping = MapKit(*kit, {});
    if (!mapping) std::abort();
    std::array<bool, SlotCount> taken{};
    for (const KitChoice& choice : mapping->choices) {
        if (choice.slot < 0 || choice.slot >= SlotCount ||
            taken[static_cast<std::size_t>(choice.slot)])
            std::abort();
        taken[static_cast<std::size_t>(choice.slot)] = true;
    }
    return 0;
}

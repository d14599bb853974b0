#include "core/eprom/slot_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "core/audio/sample_code.h"
#include "core/audio/sound_check.h"
#include "core/eprom/slot_sound.h"

namespace brevik {

namespace {

SlotReport Analyze(const SoundSlot& slot,
                   const std::function<Result<SlotSound>(std::span<std::uint8_t>)>& encode) {
    SlotReport r;
    r.empty = false;
    std::vector<std::uint8_t> range(std::size_t{slot.EndWord - slot.FirstWord} * 2);
    Result<SlotSound> sound = encode(range);
    if (!sound) {
        r.missing = true;
        r.missingWhy = sound.error();
        return r;
    }
    for (SoundNote note : SoundNotes(sound->header, slot.CapacityBytes)) {
        if (note == SoundNote::NotMonoPcm) r.notMono16BitPcm = true;
        if (note == SoundNote::RateNot31250) r.not31250Hz = true;
        if (note == SoundNote::Metadata) r.metadataFirst = true;
    }
    if (sound->header.bitsPerSample != 16) r.notMono16BitPcm = true;
    // The builder takes everything after byte 44 as samples: a chunk between the format and
    // the data (or a longer format chunk) is heard as a click before the sound.
    if (!sound->header.plainLayout) r.metadataFirst = true;
    // Longer by the bytes the file really has, not by the size its header claims: a size
    // field that lies (or holds something else, as an extensible header's does) cuts nothing.
    if (sound->longer) r.tooLong = true;
    r.clipping = sound->clipping;
    r.samplesTaken = sound->samplesTaken;

    r.heard.resize(r.samplesTaken);
    int peak = 0;
    for (std::uint32_t i = 0; i < r.samplesTaken; ++i) {
        auto code = static_cast<std::uint16_t>(range[2 * i] | (range[2 * i + 1] << 8));
        r.heard[i] = DecodeSample(code);
        peak = std::max(peak, std::abs(static_cast<int>(r.heard[i])));
    }
    if (peak > 0) r.peakDbfs = 20.0 * std::log10(peak / 32768.0);
    r.usedPercent = static_cast<int>(std::uint64_t{r.samplesTaken} * 200 / slot.CapacityBytes);
    return r;
}

}  // namespace

SlotReport AnalyzeSlot(const SoundSlot& slot, const std::string& slotText,
                       const std::string& programFolder, SampleEncoding encoding) {
    if (slotText.empty()) return {};
    return Analyze(slot, [&](std::span<std::uint8_t> range) {
        return EncodeSlot(slotText, programFolder, range, {.encoding = encoding});
    });
}

SlotReport AnalyzeSlot(const SoundSlot& slot, ByteSource& sound, SampleEncoding encoding) {
    return Analyze(slot, [&](std::span<std::uint8_t> range) {
        return EncodeSlotSound(sound, range, {.encoding = encoding});
    });
}

std::vector<std::string> ReportMarks(const SlotReport& r) {
    std::vector<std::string> marks;
    if (r.missing) marks.push_back("missing file");
    if (r.notMono16BitPcm) marks.push_back("not mono 16-bit PCM");
    if (r.not31250Hz) marks.push_back("not 31250 Hz");
    if (r.tooLong) marks.push_back("longer than the slot");
    if (r.metadataFirst) marks.push_back("metadata before the samples");
    if (r.clipping) marks.push_back("clipping");
    return marks;
}

}  // namespace brevik

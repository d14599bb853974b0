/*
 * Turns a kit image and a pattern or timed hits into one mixed 31250 Hz mono sound.
 * KitSoundsOfImage decodes each slot's words to PCM, HitsOfPattern lays a pattern's steps out at
 * sample times, and RenderHits assigns voices under the machine's limits and sums them; RenderKit
 * chains those last two. WriteKitRender builds the image from the slot files, renders it and
 * writes the WAV, refusing a target that is one of its inputs before any sound is read.
 */
#include "core/eprom/kit_render.h"

#include <algorithm>
#include <limits>

#include "core/audio/sample_code.h"
#include "core/audio/wav_header.h"
#include "core/io/atomic_file.h"

namespace brevik {

KitSounds KitSoundsOfImage(std::span<const std::uint8_t> image) {
    KitSounds sounds;
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const SoundSlot& slot = SlotTable[i];
        std::vector<std::int16_t>& pcm = sounds[i];
        pcm.reserve(slot.EndWord - slot.FirstWord);
        std::size_t heard = 0;  // up to the last sample that is not silence
        for (std::uint32_t w = slot.FirstWord; w < slot.EndWord; ++w) {
            // Word w is little-endian: its low byte at 2w, its high byte at 2w + 1.
            const auto word = static_cast<std::uint16_t>(image[2 * w] | image[2 * w + 1] << 8);
            pcm.push_back(DecodeSample(word));
            if (pcm.back() != 0) heard = pcm.size();
        }
        // Trailing silence is cut off. A slot that is all silence becomes empty, and RenderHits
        // plays no voice for it.
        pcm.resize(heard);
    }
    return sounds;
}

std::uint64_t StepStart(std::uint64_t step, int tempo) {
    // 15 is 60 seconds over four sixteenths a beat. At 120 BPM, step 1 starts at floor(468750 /
    // 120) = 3906.
    return step * 31250 * 15 / static_cast<std::uint64_t>(tempo);
}

namespace {

struct Voice {
    int slot = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // the first sample after it
};

}  // namespace

Result<KitHits> HitsOfPattern(const KitPattern& pattern, int tempo, int bars) {
    if (!IsTempo(tempo)) {
        return Failure("the tempo is a whole number of BPM from " + std::to_string(kLowestTempo) +
                       " to " + std::to_string(kHighestTempo));
    }
    if (!IsBarCount(bars)) {
        return Failure("the number of bars is from 1 to " + std::to_string(kMostBars));
    }
    // A rendering with no hit is silence, or nothing at all: a file no one wants to hear.
    if (!pattern.HasHits()) return Failure(kNoHits);
    const std::uint64_t length = pattern.Length();
    // 16 steps times 64 bars is 1024, the most allowed; 17 steps times 64 bars fails.
    const std::uint64_t steps = length * static_cast<std::uint64_t>(bars);
    if (steps > kMostRenderedSteps) {
        return Failure(std::to_string(bars) + " bars of " + std::to_string(length) +
                       " steps are more than " + std::to_string(kMostRenderedSteps) +
                       " steps: play fewer bars");
    }
    KitHits hits;
    for (std::uint64_t step = 0; step < steps; ++step) {
        const std::uint64_t inPattern = step % length;
        for (const PatternLine& line : pattern.lines) {
            // A line shorter than the pattern rests beyond its own end.
            if (inPattern >= line.steps.size() || !line.steps[inPattern]) continue;
            hits.hits.push_back({StepStart(step, tempo), line.slot});
        }
    }
    // The length is where the next repetition would begin, so the rendering fills whole bars even
    // when the last sound ends sooner.
    hits.length = StepStart(steps, tempo);
    return hits;
}

Result<KitRender> RenderHits(const KitSounds& sounds, const KitHits& timed) {
    if (timed.hits.empty()) return Failure(kNoHits);
    // Only the last hit is checked, because hits come in sample order and the last is the latest.
    if (timed.length > kMostRenderedSamples || timed.hits.back().at > kMostRenderedSamples) {
        return Failure("the rendering would last longer than " +
                       std::to_string(kMostRenderedSamples / kSlotSampleRate) + " seconds");
    }
    // Every voice as it will sound, in the order the hits come.
    std::vector<Voice> played;
    std::vector<std::size_t> sounding;  // indexes into played, oldest first
    std::uint64_t dropped = 0;
    for (const TimedHit& hit : timed.hits) {
        const std::uint64_t at = hit.at;
        auto ended = [&](std::size_t v) { return played[v].end <= at; };
        // Voices that have finished by this sample are let go, freeing their places.
        sounding.erase(std::remove_if(sounding.begin(), sounding.end(), ended), sounding.end());
        auto cut = [&](std::vector<std::size_t>::iterator v) {
            played[*v].end = at;
            sounding.erase(v);
        };
        const auto same = std::find_if(sounding.begin(), sounding.end(),
                                       [&](std::size_t v) { return played[v].slot == hit.slot; });
        // The slot's own voice is cut to end exactly where the new hit begins.
        if (same != sounding.end()) cut(same);
        if (hit.slot < 0 || hit.slot >= SlotCount) continue;
        const std::size_t size = sounds[static_cast<std::size_t>(hit.slot)].size();
        if (size == 0) continue;  // a silent slot sounds no voice
        // With nine hits on one step, the first eight start, and the ninth finds the oldest voice
        // started on this same sample, so it is dropped.
        if (sounding.size() == static_cast<std::size_t>(kMostVoices)) {
            // A voice is never ended before it has sounded: when the oldest started on this
            // sample, all eight did, and this hit is the one that gives way.
            if (played[sounding.front()].start == at) {
                ++dropped;
                continue;
            }
            // Otherwise the oldest voice is ended here to make room.
            cut(sounding.begin());
        }
        played.push_back({hit.slot, at, at + size});
        sounding.push_back(played.size() - 1);
    }

    // The rendering runs past its last bar until the longest voice ends.
    std::uint64_t total = timed.length;
    for (const Voice& v : played) total = std::max(total, v.end);
    std::vector<std::int32_t> sum(static_cast<std::size_t>(total), 0);
    for (const Voice& v : played) {
        const std::vector<std::int16_t>& pcm = sounds[static_cast<std::size_t>(v.slot)];
        for (std::uint64_t t = v.start; t < v.end; ++t) {
            // t - v.start stays below the sound's size, since end is never later than start plus
            // size.
            sum[static_cast<std::size_t>(t)] += pcm[static_cast<std::size_t>(t - v.start)];
        }
    }
    KitRender render;
    render.dropped = dropped;
    render.samples.resize(sum.size());
    constexpr std::int32_t kHigh = std::numeric_limits<std::int16_t>::max();
    constexpr std::int32_t kLow = std::numeric_limits<std::int16_t>::min();
    for (std::size_t t = 0; t < sum.size(); ++t) {
        // Halving gives headroom: two full-scale voices still fit in 16 bits. A sum of -3 halves
        // to -1.
        const std::int32_t half = sum[t] / 2;  // C++ division rounds toward zero
        const std::int32_t clamped = std::clamp(half, kLow, kHigh);
        // Counts the samples whose halved sum fell outside 16 bits.
        render.clipped += clamped != half;
        render.samples[t] = static_cast<std::int16_t>(clamped);
    }
    return render;
}

Result<KitRender> RenderKit(const KitSounds& sounds, const KitPattern& pattern, int tempo,
                            int bars) {
    const Result<KitHits> hits = HitsOfPattern(pattern, tempo, bars);
    if (!hits) return hits.status();
    return RenderHits(sounds, *hits);
}

std::string DroppedHitsText(std::uint64_t dropped) {
    // No hit was dropped, so a summary adds no text.
    if (dropped == 0) return "";
    return std::to_string(dropped) + (dropped == 1 ? " hit" : " hits") + " dropped beyond " +
           std::to_string(kMostVoices) + " on one step";
}

namespace {

// Builds the image the slots make and hands its sounds to `render`; the WAV file it gives
// replaces wavPath only when complete.
template <typename Render>
Result<KitRenderSummary> WriteRendered(const std::string& wavPath, const SlotTexts& slotTexts,
                                       const std::string& programFolder,
                                       const SlotFailed& onSlotFailed, const InputPaths& moreInputs,
                                       const ImageBuildOptions& options, Render&& render) {
    // The rendering's inputs are moreInputs together with every slot file the texts name.
    InputPaths inputs = moreInputs;
    for (std::string& path : SlotFilePaths(slotTexts, programFolder)) {
        inputs.push_back(std::move(path));
    }
    // Refused before a sound is read: the rendering would replace one of its own inputs.
    if (Status apart = TargetIsNoInput(wavPath, inputs); !apart) return apart;
    const std::vector<std::uint8_t> image =
        BuildImageFromFiles(slotTexts, programFolder, onSlotFailed, options);
    // The rendering sees the sounds exactly as the built image holds them.
    const Result<KitRender> rendered = render(KitSoundsOfImage(image));
    if (!rendered) return rendered.status();
    // The inputs go along with the samples, so the write can refuse to replace any of them.
    if (Status written = WriteMonoWav(wavPath, inputs, kSlotSampleRate, rendered->samples);
        !written) {
        return written;
    }
    return KitRenderSummary{rendered->samples.size(), rendered->clipped, rendered->dropped};
}

}  // namespace

Result<KitRenderSummary> WriteKitRender(const std::string& wavPath, const SlotTexts& slotTexts,
                                        const std::string& programFolder, const KitPattern& pattern,
                                        int tempo, int bars, const SlotFailed& onSlotFailed,
                                        const InputPaths& moreInputs,
                                        const ImageBuildOptions& options) {
    // The lambda captures by reference; WriteRendered calls it before returning, while pattern,
    // tempo and bars are still alive.
    return WriteRendered(
        wavPath, slotTexts, programFolder, onSlotFailed, moreInputs, options,
        [&](const KitSounds& sounds) { return RenderKit(sounds, pattern, tempo, bars); });
}

Result<KitRenderSummary> WriteKitRender(const std::string& wavPath, const SlotTexts& slotTexts,
                                        const std::string& programFolder, const KitHits& hits,
                                        const SlotFailed& onSlotFailed,
                                        const InputPaths& moreInputs,
                                        const ImageBuildOptions& options) {
    return WriteRendered(wavPath, slotTexts, programFolder, onSlotFailed, moreInputs, options,
                         [&](const KitSounds& sounds) { return RenderHits(sounds, hits); });
}

}  // namespace brevik

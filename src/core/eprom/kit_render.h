#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/eprom/image_builder.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/slot_table.h"
#include "core/status.h"

namespace brevik {

// How the kit is played back: the sounds as the machine plays them, hit by a pattern.
inline constexpr int kMostVoices = 8;  // sounding at once
inline constexpr int kDefaultBars = 2;
inline constexpr int kFewestBars = 1;
inline constexpr int kMostBars = 64;
// No rendering runs longer than this many steps (bars times the pattern's length): at the
// slowest tempo 8.5 minutes, 32 MiB of samples.
inline constexpr std::uint64_t kMostRenderedSteps = 1024;

// True for a bar count the renderer takes: 1 to 64.
inline bool IsBarCount(int bars) {
    return bars >= kFewestBars && bars <= kMostBars;
}

// Per slot in screen order, the PCM the machine plays for it.
using KitSounds = std::array<std::vector<std::int16_t>, SlotCount>;

// The sounds of a 27C400 image, each decoded as the machine plays it (as to-wav decodes it)
// from its slot's first word to its last word that does not decode to silence.
KitSounds KitSoundsOfImage(std::span<const std::uint8_t> image);

struct KitRender {
    std::vector<std::int16_t> samples;  // 31250 Hz mono
    std::uint64_t clipped = 0;          // samples the mix had to clamp to 16 bits
    std::uint64_t dropped = 0;          // hits beyond kMostVoices on one step, never heard
};

// The first sample of step `step` (counted over all repetitions) at `tempo` BPM, a step being
// a sixteenth note: floor(step * 31250 * 15 / tempo).
std::uint64_t StepStart(std::uint64_t step, int tempo);

// One hit as the renderer plays it: the sample it starts at, and its slot.
struct TimedHit {
    std::uint64_t at = 0;
    int slot = 0;  // index into SlotTable
    bool operator==(const TimedHit&) const = default;
};

// What a rendering plays, from a grid or a MIDI file alike: the hits in the order they come (by
// sample; hits on one sample in the order their lines or their events stand), and how long the
// rendering lasts at the least (the grid's bars, the MIDI file's end of track).
struct KitHits {
    std::vector<TimedHit> hits;
    std::uint64_t length = 0;
};

// No rendering runs longer than the longest grid rendering: 1024 steps at 30 BPM, 512 seconds.
inline constexpr std::uint64_t kMostRenderedSamples =
    kMostRenderedSteps * 31250 * 15 / kLowestTempo;

// The hits of `pattern` played `bars` times at `tempo`: step by step, each step's hits in line
// order, each at StepStart. Fails as RenderKit does.
Result<KitHits> HitsOfPattern(const KitPattern& pattern, int tempo, int bars);

// Plays the hits with `sounds` by the rules RenderKit gives, "one step" being one sample. Fails
// without a hit (kNoHits), and for hits or a length beyond kMostRenderedSamples.
Result<KitRender> RenderHits(const KitSounds& sounds, const KitHits& hits);

// Plays `pattern` `bars` times at `tempo` with `sounds`, and on until the last sound ends.
// A hit ends the slot's own sounding voice; at most kMostVoices sound at once, and a hit
// beyond them ends the voice that started first (of hits on one step, the one whose line
// comes first). A voice is never ended before it has sounded: when more than kMostVoices hits
// start on one step, those beyond the first kMostVoices in line order do not sound and are
// counted as dropped. Each output sample is the voices' sum halved (toward zero), clamped to 16
// bits. Fails for a tempo or bar count out of range, more than kMostRenderedSteps steps, or a
// pattern without a hit (kNoHits).
Result<KitRender> RenderKit(const KitSounds& sounds, const KitPattern& pattern, int tempo,
                            int bars);

// How a summary names the dropped hits: "2 hits dropped beyond 8 on one step", "" for none.
std::string DroppedHitsText(std::uint64_t dropped);

// Renders the kit the slot texts name, as the image built from them holds it (nothing is
// written but the WAV file; `options` as for the build), into a 31250 Hz mono 16-bit WAV file at
// wavPath. A slot whose file cannot be opened is silent and reported through onSlotFailed. The
// WAV file replaces wavPath only when complete, and never one of the slots' files nor moreInputs
// (the project, the pattern). Gives the rendering's length, its clamped samples and its dropped
// hits.
struct KitRenderSummary {
    std::uint64_t samples = 0;
    std::uint64_t clipped = 0;
    std::uint64_t dropped = 0;
};
Result<KitRenderSummary> WriteKitRender(const std::string& wavPath, const SlotTexts& slotTexts,
                                        const std::string& programFolder, const KitPattern& pattern,
                                        int tempo, int bars, const SlotFailed& onSlotFailed,
                                        const InputPaths& moreInputs = {},
                                        const ImageBuildOptions& options = {});
// The same for hits already timed (a MIDI file's).
Result<KitRenderSummary> WriteKitRender(const std::string& wavPath, const SlotTexts& slotTexts,
                                        const std::string& programFolder, const KitHits& hits,
                                        const SlotFailed& onSlotFailed,
                                        const InputPaths& moreInputs = {},
                                        const ImageBuildOptions& options = {});

}  // namespace brevik

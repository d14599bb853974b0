#include "core/eprom/midi_pattern.h"

#include <gtest/gtest.h>

#include "core/eprom/drum_notes.h"
#include "core/eprom/slot_table.h"
#include "core/io/byte_source.h"
#include "support/midi_bytes.h"

namespace brevik {
namespace {

using test::Append;
using test::Bytes;
using test::Drum;
using test::Smf;
using test::Tempo;
using test::Track;

KitPattern Pattern(const std::string& text) {
    Result<KitPattern> p = ParseKitPattern(text);
    EXPECT_TRUE(p) << p.error();
    return p ? *p : KitPattern{};
}

Result<MidiFile> Read(const Bytes& bytes) {
    MemorySource source(bytes, "groove.mid");
    return ReadMidi(source);
}

// A sound per slot that tells the slots and positions apart.
KitSounds Sounds() {
    KitSounds sounds;
    for (std::size_t i = 0; i < SlotCount; ++i) {
        std::vector<std::int16_t>& s = sounds[i];
        s.resize(1500 + 700 * i);
        for (std::size_t k = 0; k < s.size(); ++k) {
            s[k] = static_cast<std::int16_t>((static_cast<int>(k * 31 + i * 977) % 4001) - 2000);
        }
    }
    return sounds;
}

TEST(MidiPattern, AGridWrittenAsMidiRendersSampleForSampleAsTheGrid) {
    struct Case {
        const char* pattern;
        int tempo;
        int bars;
    };
    const Case cases[] = {
        {kRockBeat, 120, 2},
        // Tempos whose steps fall between samples, and whose microseconds a beat are rounded.
        {"BD1 x..x..x.\nSD1 ....x...\nHHCL xxxxxxxx\nCrs1 x.......", 97, 3},
        {"HHOP x.x\nBD2 .x\nTomL ..x", 133, 5},
        {"Shak x\nClvs .x\nChna ..x", 30, 1},
        {"SD3 x.xx\nRid2 .x.x", 299, 64},
        // Ten hits on one step: the two later lines are dropped, in the file's order too.
        {"Crs1 x.\nTomL x.\nHHCL x.\nClvs x.\nCowb x.\nSD2 x.\nTamb x.\nShak x.\nBD1 x.\nBD2 x.",
         161, 2},
    };
    const KitSounds sounds = Sounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " at " + std::to_string(c.tempo));
        const KitPattern pattern = Pattern(c.pattern);
        const Result<MidiFile> midi = MidiOfPattern(pattern, c.tempo, c.bars);
        ASSERT_TRUE(midi) << midi.error();
        // Through the bytes a sequencer would get.
        const Result<MidiFile> back = Read(MidiFileBytes(*midi));
        ASSERT_TRUE(back) << back.error();
        const Result<MidiHits> hits = HitsOfMidi(*back);
        ASSERT_TRUE(hits) << hits.error();
        const Result<KitHits> grid = HitsOfPattern(pattern, c.tempo, c.bars);
        ASSERT_TRUE(grid);
        EXPECT_EQ(hits->hits.hits, grid->hits);
        EXPECT_EQ(hits->hits.length, grid->length);
        EXPECT_EQ(hits->bpm, c.tempo);
        EXPECT_EQ(hits->tempoChanges, 0u);
        const Result<KitRender> fromMidi = RenderHits(sounds, hits->hits);
        const Result<KitRender> fromGrid = RenderKit(sounds, pattern, c.tempo, c.bars);
        ASSERT_TRUE(fromMidi && fromGrid);
        EXPECT_TRUE(fromMidi->samples == fromGrid->samples);
        EXPECT_EQ(fromMidi->dropped, fromGrid->dropped);
        EXPECT_EQ(fromMidi->clipped, fromGrid->clipped);

        // Timed at another tempo, it is the grid at that tempo.
        const Result<MidiHits> at90 = HitsOfMidi(*back, 90);
        ASSERT_TRUE(at90);
        EXPECT_EQ(at90->hits.hits, HitsOfPattern(pattern, 90, c.bars)->hits);
        EXPECT_EQ(at90->hits.length, HitsOfPattern(pattern, 90, c.bars)->length);
    }
}

TEST(MidiPattern, WritesOneDrumNotePerHitOfTheOneTable) {
    const Result<MidiFile> midi = MidiOfPattern(Pattern("SD1 .x\nBD3 x."), 100, 2);
    ASSERT_TRUE(midi);
    EXPECT_EQ(midi->ticksPerQuarter, 96);
    EXPECT_EQ(midi->endTick, 4u * 24);
    std::vector<MidiEvent> expected = {{0, MidiEventKind::Tempo, 0, 0, 0, 600000}};
    auto note = [&](std::uint64_t step, const char* key) {
        const int n = DrumNoteOfSlot(FindSlot(key));
        expected.push_back({step * 24, MidiEventKind::NoteOn, 9, n, 100, 0});
        expected.push_back({step * 24 + 12, MidiEventKind::NoteOff, 9, n, 0, 0});
    };
    note(0, "BD3");
    note(1, "SD1");
    note(2, "BD3");
    note(3, "SD1");
    EXPECT_EQ(midi->events, expected);
    EXPECT_FALSE(MidiOfPattern(Pattern("BD1 ...."), 120, 1));  // no hit
    EXPECT_FALSE(MidiOfPattern(Pattern("BD1 " + std::string(256, 'x')), 120, 5));
}

TEST(MidiPattern, HitsStartAtTheirExactTimes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::uint64_t> starts;  // of the hits, in order
        std::uint64_t length;
        double bpm;
        std::size_t changes;
    };
    const Case cases[] = {
        // 120 BPM at 480 ticks a beat: a tick is 31250 / 960 = 32.55 samples.
        {"between the sixteenths",
         Smf(0, 480, {Track([] {
                 Bytes e = Drum(1, 36);
                 Append(e, Drum(1000, 38));
                 return e;
             }())}),
         {32, 32584},
         32584,
         120,
         0},
        // Half a second at 120 BPM, then a beat at 60: 1.5 s.
        {"a tempo change",
         Smf(0, 480, {Track([] {
                 Bytes e = Tempo(0, 500000);
                 Append(e, Tempo(480, 1000000));
                 Append(e, Drum(480, 36));
                 Append(e, Drum(240, 36));
                 return e;
             }())}),
         {46875, 62500},
         62500,
         120,
         1},
        // 618557 microseconds is 97 BPM as near as a file can say it: timed as the grid times
        // 97 BPM. 600001 is no whole BPM: timed as it stands, a sample later after 32 beats.
        {"a whole BPM",
         Smf(0, 96, {Track([] {
                 Bytes e = Tempo(0, 618557);
                 Append(e, Drum(24 * 7, 36));
                 return e;
             }())}),
         {33827},
         33827,
         97,
         0},
        {"no whole BPM",
         Smf(0, 96, {Track([] {
                 Bytes e = Tempo(0, 600001);
                 Append(e, Drum(3072, 36));
                 return e;
             }())}),
         {600001},
         600001,
         60000000.0 / 600001,
         0},
        // Format 1: the tempo in the first track, the drums in the second, and the end of the
        // longest track is the end.
        {"format 1",
         [] {
             Bytes file = test::Header(1, 2, 96);
             Bytes tempo = Tempo(0, 500000);
             Append(tempo, {0x83, 0x00, 0xFF, 0x01, 0x00});  // a text event at tick 384
             Append(file, Track(tempo));
             Append(file, Track(Drum(24, 42)));
             return file;
         }(),
         {3906},
         62500,
         120,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<MidiFile> file = Read(c.bytes);
        ASSERT_TRUE(file) << file.error();
        const Result<MidiHits> hits = HitsOfMidi(*file);
        ASSERT_TRUE(hits) << hits.error();
        std::vector<std::uint64_t> starts;
        for (const TimedHit& h : hits->hits.hits) starts.push_back(h.at);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(hits->hits.length, c.length);
        EXPECT_DOUBLE_EQ(hits->bpm, c.bpm);
        EXPECT_EQ(hits->tempoChanges, c.changes);
    }
}

TEST(MidiPattern, NotesWithoutASlotAndOtherChannelsAreCountedAndNamed) {
    Bytes events = Drum(0, 36);
    Append(events, Drum(0, 72));
    Append(events, Drum(10, 81));
    Append(events, Drum(10, 72));
    Append(events, Drum(0, 100));                               // beyond General MIDI's drums
    Append(events, {0x00, 0x90, 60, 100, 0x00, 0x91, 64, 90});  // a melody
    const Result<MidiFile> file = Read(Smf(0, 96, {Track(events)}));
    ASSERT_TRUE(file);
    const Result<MidiHits> hits = HitsOfMidi(*file);
    ASSERT_TRUE(hits) << hits.error();
    ASSERT_EQ(hits->hits.hits.size(), 1u);
    EXPECT_EQ(hits->hits.hits[0].slot, FindSlot("BD1"));
    EXPECT_EQ(hits->otherChannels, 2u);
    EXPECT_EQ(NotesWithoutSlotText(hits->withoutSlot),
              "4 notes without a slot: 72 (Long Whistle) \u00D72, 81 (Open Triangle), 100");
    EXPECT_EQ(NotesWithoutSlotText({}), "");

    struct Refused {
        const char* name;
        Bytes events;
        const char* error;
    };
    const Refused refused[] = {
        {"a melody alone",
         {0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0},
         "it has no note on channel 10, the General MIDI drum channel (1 note on other "
         "channels)"},
        {"nothing at all", {}, "it has no note on channel 10, the General MIDI drum channel"},
        {"drums the kit has not", Drum(0, 81),
         "none of its notes plays a slot: 1 note without a "
         "slot: 81 (Open Triangle)"},
        // 2^28 ticks at 96 a beat and 120 BPM: over 23 days.
        {"a file longer than any rendering",
         [] {
             Bytes e = Drum(0, 36);
             Append(e, Drum(0x0FFFFFFF, 38));
             return e;
         }(),
         "it lasts longer than any rendering (512 seconds)"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const Result<MidiFile> f = Read(Smf(0, 96, {Track(r.events)}));
        ASSERT_TRUE(f) << f.error();
        const Result<MidiHits> h = HitsOfMidi(*f);
        ASSERT_FALSE(h);
        EXPECT_EQ(h.error(), r.error);
    }
    // The end of track alone lies past any rendering.
    Bytes late = Drum(0, 36);
    Append(late, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    const Result<MidiFile> f = Read(Smf(0, 96, {Track(late)}));
    ASSERT_TRUE(f);
    EXPECT_FALSE(HitsOfMidi(*f));
}

TEST(MidiPattern, AGrooveComesIntoTheGridOnTheNearestSixteenths) {
    // 96 ticks a beat: a sixteenth is 24. The file ends after 5 sixteenths (120 ticks).
    Bytes e = Tempo(0, 631579);  // 95 BPM
    Append(e, Drum(0, 36));      // BD1 on step 0
    Append(e, Drum(0, 42));      // HHCL on step 0
    Append(e, Drum(13, 38));     // tick 13: SD1 moved to step 1
    Append(e, Drum(10, 35));     // tick 23: BD2 moved to step 1
    Append(e, Drum(1, 38));      // tick 24: SD1 on step 1 again: two on one step
    Append(e, Drum(12, 42));     // tick 36: the half way rounds later, to step 2
    Append(e, Drum(0, 72));      // no slot
    Append(e, Drum(30, 46));     // tick 66: HHOP to step 3
    Append(e, Drum(49, 36));     // tick 115: BD1 rounds onto the end: the next loop's step 0,
                                 // where BD1 stands already
    Append(e, Drum(1, 49));      // tick 116: Crs1 to step 0 in the same way
    Append(e, {0x04, 0xFF, 0x2F, 0x00});  // the end at tick 120
    Bytes file = test::Header(0, 1, 96);
    Append(file, test::Chunk("MTrk", e));
    const Result<MidiFile> midi = Read(file);
    ASSERT_TRUE(midi) << midi.error();

    const Result<MidiPattern> grid = PatternOfMidi(*midi, 64);
    ASSERT_TRUE(grid) << grid.error();
    EXPECT_EQ(KitPatternText(grid->pattern),
              "tempo 95\nBD1 x....\nBD2 .x...\nSD1 .x...\nHHCL x.x..\nHHOP ...x.\nCrs1 x....\n");
    EXPECT_EQ(grid->placed, 7u);
    EXPECT_EQ(grid->moved, 5u);  // SD1, BD2, HHCL at 36, HHOP, Crs1
    EXPECT_EQ(grid->doubled, 2u);
    EXPECT_EQ(grid->beyond, 0u);
    EXPECT_EQ(NotesWithoutSlotText(grid->withoutSlot), "1 note without a slot: 72 (Long Whistle)");

    // A grid of 3 steps: the steps beyond it are dropped, and the pattern is 3 steps long.
    const Result<MidiPattern> short3 = PatternOfMidi(*midi, 3);
    ASSERT_TRUE(short3);
    EXPECT_EQ(KitPatternText(short3->pattern),
              "tempo 95\nBD1 x..\nBD2 .x.\nSD1 .x.\nHHCL x.x\nCrs1 x..\n");
    EXPECT_EQ(short3->beyond, 1u);

    // Tempos beyond the grid's come to its nearest; the changes are counted.
    Bytes fast = Tempo(0, 100000);  // 600 BPM
    Append(fast, Drum(0, 36));
    Append(fast, Tempo(96, 500000));
    const Result<MidiPattern> clamped = PatternOfMidi(*Read(Smf(1, 96, {Track(fast)})), 64);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->pattern.tempo, 300);
    EXPECT_EQ(clamped->tempoChanges, 1u);
    EXPECT_EQ(clamped->pattern.Length(), 4u);

    EXPECT_FALSE(PatternOfMidi(*Read(Smf(0, 96, {Track({0x00, 0x90, 60, 1})})), 64));
}

}  // namespace
}  // namespace brevik

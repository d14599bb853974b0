// brevik-cli with MIDI files: pattern-to-midi, and render with a MIDI file for its pattern.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/cli_fixture.h"
#include "cli/cli_run.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_table.h"
#include "core/io/midi_file.h"
#include "core/project/project_file.h"
#include "support/fixtures.h"
#include "support/midi_bytes.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Append;
using test::Bytes;
using test::Drum;
using test::ReadBytes;
using test::Smf;
using test::TempDir;
using test::Tempo;
using test::Track;

using test::Cli;
using test::CliRun;

// A kit of four sounds that tell their slots and positions apart, and its project.
SlotTexts WriteKit(const TempDir& dir) {
    SlotTexts texts;
    const char* keys[] = {"BD1", "SD1", "HHCL", "Crs1"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        test::WavFixture sound;
        // Lengths of 2500, 4200, 5900 and 7600 samples, so each slot's sound is told apart by its
        // length too.
        sound.samples.resize(2500 + 1700 * i);
        for (std::size_t k = 0; k < sound.samples.size(); ++k) {
            // A sawtooth whose phase differs per slot by i * 701; (0..3000 - 1500) * 9 stays
            // within -13500..13500, inside int16.
            sound.samples[k] =
                static_cast<std::int16_t>((static_cast<int>(k * 53 + i * 701) % 3001 - 1500) * 9);
        }
        const std::string path = dir / (std::string(keys[i]) + ".wav");
        test::WriteWav(path, sound);
        // texts is indexed by slot position, so each path lands in the slot it is named after.
        texts[static_cast<std::size_t>(FindSlot(keys[i]))] = path;
    }
    SaveProjectFile(dir / "kit.ini", texts, "");
    return texts;
}

TEST(CliMidi, APatternWrittenAsMidiRendersByteForByteAsThePattern) {
    TempDir dir;
    WriteKit(dir);
    test::WriteText(dir / "rock.txt",
                    "tempo 97\nHHCL x.x.x.x.x.x.x.x.\nBD1  x.......x.x.....\n"
                    "SD1  ....x.......x...\nCrs1 x...............\n");
    // Three bars rather than the default two, so the MIDI file carries a length the render must
    // follow.
    const CliRun written =
        Cli({"pattern-to-midi", dir / "rock.txt", "-o", dir / "rock.mid", "--bars", "3"});
    ASSERT_EQ(written.status, 0) << written.err;
    // 42 notes: each bar has 8 hi-hats, 3 kicks, 2 snares and 1 crash, 14 a bar, times 3 bars.
    EXPECT_EQ(written.out, "wrote " + (dir / "rock.mid") +
                               " (3 bars of 16 steps at 97 BPM, 42 notes on channel 10)\n"
                               "SLOT  NOTE  GENERAL MIDI\n"
                               "BD1   36    Bass Drum 1\n"
                               "SD1   38    Acoustic Snare\n"
                               "HHCL  42    Closed Hi-Hat\n"
                               "Crs1  49    Crash Cymbal 1\n");
    EXPECT_EQ(written.err, "");

    // The grid render is given --bars 3 to match; the MIDI render takes no --bars and plays to the
    // file's end.
    const CliRun fromGrid = Cli({"render", dir / "kit.ini", "--pattern", dir / "rock.txt", "-o",
                                 dir / "grid.wav", "--bars", "3"});
    const CliRun fromMidi =
        Cli({"render", dir / "kit.ini", "--pattern", dir / "rock.mid", "-o", dir / "midi.wav"});
    ASSERT_EQ(fromGrid.status, 0) << fromGrid.err;
    ASSERT_EQ(fromMidi.status, 0) << fromMidi.err;
    EXPECT_EQ(ReadBytes(dir / "midi.wav"), ReadBytes(dir / "grid.wav"));
    // 3 bars of 16 steps at four steps a beat are 12 beats, and 12 * 60 / 97 is 7.42 s.
    EXPECT_EQ(fromMidi.out, "wrote " + (dir / "midi.wav") +
                                " (7.42 s at 97 BPM, 0 samples clamped to 16 bits)\n");

    // With --tempo both are timed anew, and still the same.
    ASSERT_EQ(Cli({"render", dir / "kit.ini", "--pattern", dir / "rock.txt", "-o", dir / "grid.wav",
                   "--bars", "3", "--tempo", "151"})
                  .status,
              0);
    // A tempo override on the MIDI file must retime it the same way as on the grid.
    ASSERT_EQ(Cli({"render", dir / "kit.ini", "--pattern", dir / "rock.mid", "-o", dir / "midi.wav",
                   "--tempo", "151"})
                  .status,
              0);
    EXPECT_EQ(ReadBytes(dir / "midi.wav"), ReadBytes(dir / "grid.wav"));

    // The default: the pattern's tempo, 2 bars, as render plays a pattern by default.
    ASSERT_EQ(
        Cli({"pattern-to-midi", dir / "rock.txt", "-o", dir / "two.mid", "--tempo", "120"}).status,
        0);
    const Result<MidiFile> two = ReadMidiFile(dir / "two.mid");
    ASSERT_TRUE(two) << two.error();
    // 2 bars of 16 steps at 24 ticks a step: 768 ticks.
    EXPECT_EQ(two->endTick, 2u * 16 * 24);
    // 500000 microseconds a quarter note is 120 BPM, the --tempo given, not the pattern's 97.
    EXPECT_EQ(two->events.front().tempo, 500000u);
}

TEST(CliMidi, PatternToMidiReplacesAFileOnlyWithForce) {
    TempDir dir;
    test::WriteText(dir / "beat.txt", "BD1 x.x.\n");
    test::WriteText(dir / "groove.mid", "my own groove");
    // Without --force an existing output file is refused.
    const CliRun refused = Cli({"pattern-to-midi", dir / "beat.txt", "-o", dir / "groove.mid"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "brevik-cli: " + (dir / "groove.mid") +
                               " exists already; it is in the way (use --force to replace it)\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(test::ReadText(dir / "groove.mid"), "my own groove");

    const CliRun forced =
        Cli({"pattern-to-midi", dir / "beat.txt", "-o", dir / "groove.mid", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(ReadMidiFile(dir / "groove.mid"));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // A row of rests only: a pattern with no hits gives nothing to write.
    test::WriteText(dir / "rests.txt", "BD1 ....\n");
    // 256 steps a bar times 5 bars is 1280 steps, past the 1024 the message names.
    test::WriteText(dir / "long.txt", "BD1 " + std::string(256, 'x') + "\n");
    const Case cases[] = {
        {"no hit",
         {"pattern-to-midi", dir / "rests.txt", "-o", dir / "a.mid"},
         1,
         "brevik-cli: " + (dir / "rests.txt") + ": the pattern has no hits\n"},
        {"more than any rendering",
         {"pattern-to-midi", dir / "long.txt", "-o", dir / "a.mid", "--bars", "5"},
         1,
         "brevik-cli: " + (dir / "long.txt") +
             ": 5 bars of 256 steps are more than 1024 steps: play fewer bars\n"},
        {"a MIDI file for its pattern",
         {"pattern-to-midi", dir / "groove.mid", "-o", dir / "a.mid"},
         1,
         "brevik-cli: " + (dir / "groove.mid") +
             " is a MIDI file already: pattern-to-midi reads a pattern's text\n"},
        {"over its own pattern",
         {"pattern-to-midi", dir / "beat.txt", "-o", dir / "beat.txt", "--force"},
         1,
         ""},
        {"no output", {"pattern-to-midi", dir / "beat.txt"}, 2, ""},
        {"a tempo out of range",
         {"pattern-to-midi", dir / "beat.txt", "-o", dir / "a.mid", "--tempo", "301"},
         2,
         ""},
    };
    // Each case must fail without writing a.mid and without touching beat.txt, the case naming
    // beat.txt as its own output above all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before each run so any change made by that run shows.
        const std::vector<std::uint8_t> pattern = ReadBytes(dir / "beat.txt");
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty err leaves the message unchecked for that case; only the status is pinned.
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_FALSE(test::Exists(dir / "a.mid"));
        EXPECT_EQ(ReadBytes(dir / "beat.txt"), pattern);
    }
}

TEST(CliMidi, RenderPlaysAGrooveAtItsExactTimesAndNamesWhatItLeftOut) {
    TempDir dir;
    const SlotTexts texts = WriteKit(dir);
    // 480 ticks a beat, 120 BPM then 60 BPM after a beat: a kick on the tick after the start,
    // a snare a tick before the second beat, a hi-hat half a beat later, at 1 s; the end at 2 s.
    // Notes the kit has not, and a melody on channel 1.
    Bytes events = Tempo(0, 500000);
    // At 480 ticks a beat and 120 BPM, tick 1 is 1/960 s, sample 32 at 31250 Hz.
    Append(events, Drum(1, 36));
    Append(events, Drum(0, 72));
    // Tick 479 is 479/960 s, sample 15592.
    Append(events, Drum(478, 38));
    // The tempo change falls on tick 480, the second beat, and slows the rest to a second a beat.
    Append(events, Tempo(1, 1000000));
    Append(events, Drum(0, 72));
    // Status 0x90 is a note-on on channel 1: the melody note that must be left out.
    Append(events, {0x00, 0x90, 60, 100});
    // Tick 720 is half a beat after the change: 0.5 s + 0.5 s = 1 s, sample 31250.
    Append(events, Drum(240, 42));
    Append(events, Drum(0, 81));
    // The delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks, so the end falls on tick 1200: 0.5 s + 1.5
    // s = 2 s.
    Append(events, {0x83, 0x60, 0xFF, 0x01, 0x00});  // the end at tick 1200
    const Bytes groove = Smf(1, 480, {Track(events)});
    // Named without .mid: a MIDI file is known by its first bytes too.
    test::WriteBytes(dir / "groove", groove);

    const CliRun r =
        Cli({"render", dir / "kit.ini", "--pattern", dir / "groove", "-o", dir / "g.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    KitHits hits;
    // The expected hits are the sample positions worked out above, at 31250 samples a second.
    hits.hits = {{32, FindSlot("BD1")}, {15592, FindSlot("SD1")}, {31250, FindSlot("HHCL")}};
    hits.length = 62500;  // the end of track outlasts every sound
    // The expected file comes straight from the renderer with the same hits, so both must agree
    // byte for byte.
    ASSERT_TRUE(WriteKitRender(dir / "expected.wav", texts, "", hits, nullptr));
    EXPECT_EQ(ReadBytes(dir / "g.wav"), ReadBytes(dir / "expected.wav"));
    // A 44-byte header plus two bytes per sample for 62500 mono 16-bit samples.
    EXPECT_EQ(ReadBytes(dir / "g.wav").size(), 44u + 2 * 62500);
    // Note 72 is counted twice, once at tick 1 and once at tick 480; 81 once.
    EXPECT_EQ(r.out, "wrote " + (dir / "g.wav") +
                         " (2.00 s at 120 BPM and 1 tempo change, 0 samples clamped to 16 bits)\n"
                         "3 notes without a slot: 72 (Long Whistle) \u00D72, 81 (Open Triangle)\n"
                         "1 note on other channels than 10, the drum channel, left out\n");

    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> more;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"--bars",
         groove,
         {"--bars", "2"},
         2,
         "brevik-cli: --bars is for a pattern's text: a MIDI file plays once, to its end\n"
         "Try 'brevik-cli --help'.\n"},
        {"no end of track",
         Smf(0, 96, {test::Chunk("MTrk", Drum(0, 36))}),
         {},
         1,
         "brevik-cli: " + (dir / "in.mid") + ": track 1 has no end of track event\n"},
        {"SMPTE",
         [] {
             // A time division with its top bit set is SMPTE timing in the Standard MIDI File
             // format, which the render refuses.
             Bytes file = test::Header(0, 1, 0xE250);
             Append(file, Track(Drum(0, 36)));
             return file;
         }(),
         {},
         1,
         "brevik-cli: " + (dir / "in.mid") +
             ": it is timed in SMPTE frames, not in beats: save the groove with ticks per quarter "
             "note\n"},
        {"no drums",
         Smf(0, 96, {Track({0x00, 0x90, 60, 100})}),
         {},
         1,
         "brevik-cli: " + (dir / "in.mid") +
             ": it has no note on channel 10, the General MIDI drum channel (1 note on other "
             "channels)\n"},
        {"not MIDI at all",
         {'M', 'T', 'h', 'X'},
         {},
         1,
         "brevik-cli: " + (dir / "in.mid") + " is no MIDI file: it does not begin with MThd\n"},
    };
    // Each bad file is written under the same name in turn, and none may leave k.wav behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir / "in.mid", c.file);
        std::vector<std::string> args = {"render", dir / "kit.ini", "--pattern", dir / "in.mid",
                                         "-o",     dir / "k.wav"};
        // Extra options such as --bars are added after the common arguments.
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CliRun bad = Cli(args);
        EXPECT_EQ(bad.status, c.status);
        EXPECT_EQ(bad.err, c.err);
        EXPECT_FALSE(test::Exists(dir / "k.wav"));
    }
    // Never over the groove itself.
    EXPECT_EQ(
        Cli({"render", dir / "kit.ini", "--pattern", dir / "groove", "-o", dir / "groove"}).status,
        1);
    // The refused render left the groove file as it was.
    EXPECT_EQ(ReadBytes(dir / "groove"), groove);
}

#ifndef _WIN32
// A pattern from a pipe (a shell's <(...)) is read once, by its own reader: the pipe is never
// opened ahead to see whether it is a MIDI file. A MIDI file through a pipe is known by its name.
TEST(CliMidi, APatternFromAPipeIsReadOnce) {
    TempDir dir;
    WriteKit(dir);
    test::WriteText(dir / "beat.txt", "tempo 100\nBD1 x.x.\nSD1 ..x.\n");
    // The render from the plain file is the reference that both piped renders must match.
    ASSERT_EQ(
        Cli({"render", dir / "kit.ini", "--pattern", dir / "beat.txt", "-o", dir / "a.wav"}).status,
        0);
    ASSERT_EQ(Cli({"pattern-to-midi", dir / "beat.txt", "-o", dir / "beat.mid"}).status, 0);
    struct Case {
        std::string pipe;
        std::string from;
    };
    for (const Case& c :
         {Case{dir / "pattern", dir / "beat.txt"}, Case{dir / "groove.mid", dir / "beat.mid"}}) {
        SCOPED_TRACE(c.pipe);
        // Each case uses a new name, because mkfifo fails when the path exists.
        ASSERT_EQ(::mkfifo(c.pipe.c_str(), 0600), 0);
        const std::vector<std::uint8_t> bytes = ReadBytes(c.from);
        // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
        // thread while the CLI reads in this one.
        std::thread writer([&] { test::WriteBytes(c.pipe, bytes); });
        const CliRun r = Cli({"render", dir / "kit.ini", "--pattern", c.pipe, "-o", dir / "b.wav"});
        // Joined after the run; if the CLI never opened the pipe, the writer would block here.
        writer.join();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadBytes(dir / "b.wav"), ReadBytes(dir / "a.wav"));
    }
}
#endif

}  // namespace
}  // namespace brevik

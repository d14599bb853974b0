/*
 * Drives the MIDI reader with made-up files through a MemorySource, the path reader ReadMidiFile,
 * and the writers MidiFileBytes and WriteMidiFile. Reading yields the format, the ticks per
 * quarter note, the note and tempo events of all tracks merged in tick order, and endTick.
 * Controller, program, pressure, bend, sysex and other meta events are read past. A broken file
 * fails with one message naming the source and, for a bad event, the track and the byte offset in
 * the file. Limits on size and event count apply, and a written file must read back event for
 * event.
 */
#include "core/io/midi_file.h"

#include <gtest/gtest.h>

#include "core/io/byte_source.h"
#include "support/fixtures.h"
#include "support/midi_bytes.h"
#include "support/temp_dir.h"

namespace brevik {
namespace {

using test::Append;
using test::Bytes;
using test::Chunk;
using test::Drum;
using test::Header;
using test::Smf;
using test::Tempo;
using test::Track;
using test::Vlq;

// Every source is named groove.mid, which is why each expected message begins with it.
Result<MidiFile> Read(const Bytes& bytes) {
    MemorySource source(bytes, "groove.mid");
    return ReadMidi(source);
}

// MidiEvent fields in the order built here: tick, kind, channel, note, velocity, tempo in
// microseconds per beat; notes leave the tempo at 0.
MidiEvent On(std::uint64_t tick, int channel, int note, int velocity) {
    return {tick, MidiEventKind::NoteOn, channel, note, velocity, 0};
}
MidiEvent Off(std::uint64_t tick, int channel, int note, int velocity) {
    return {tick, MidiEventKind::NoteOff, channel, note, velocity, 0};
}
MidiEvent TempoAt(std::uint64_t tick, std::uint32_t tempo) {
    return {tick, MidiEventKind::Tempo, 0, 0, 0, tempo};
}

TEST(MidiFile, ReadsNotesTempoAndEndsOfTracks) {
    struct Case {
        const char* name;
        Bytes bytes;
        int format;
        int division;
        std::vector<MidiEvent> events;
        std::uint64_t endTick;
    };
    // In the first case the delta 0x81 0x00 is 1 × 128 + 0 = 128 ticks, and 0xFF 0xFF 0xFF 0x7F is
    // four full 7-bit groups, 0x0FFFFFFF. The velocity-0 note-on is expected as an Off with
    // velocity 0, while the 0x89 note-off keeps its 64.
    const Case cases[] = {
        {"running status, a note-on of velocity 0 as a note-off, long delta times",
         Smf(0, 96,
             {Track({0x00,
                     0x99,
                     36,
                     100,
                     /* running */ 0x00,
                     42,
                     90,
                     /* 128 ticks */ 0x81,
                     0x00,
                     36,
                     0x00,
                     /* a note-off proper */ 0x00,
                     0x89,
                     42,
                     64,
                     /* 0x0FFFFFFF ticks */ 0xFF,
                     0xFF,
                     0xFF,
                     0x7F,
                     0x92,
                     60,
                     1})}),
         0,
         96,
         {On(0, 9, 36, 100), On(0, 9, 42, 90), Off(128, 9, 36, 0), Off(128, 9, 42, 64),
          On(128 + 0x0FFFFFFF, 2, 60, 1)},
         128 + 0x0FFFFFFF},
        {"meta and sysex events are read past; running status goes on after them",
         [] {
             // The meta event 0xFF 0x03 is skipped and does not appear among the expected events.
             Bytes events = {0x00, 0xFF, 0x03, 0x04, 'B', 'e', 'a', 't'};  // track name
             Append(events, Tempo(0, 600000));
             Append(events, {0x00, 0x99, 38, 70});
             // The sysex comes 0x10 = 16 ticks in, and the running-status note after it stays at
             // 16. endTick is 24, the time signature's tick, which is later than the last note.
             Append(events, {0x10, 0xF0, 0x03, 0x7E, 0x7F, 0xF7});     // sysex
             Append(events, {0x00, 0xF7, 0x02, 0x01, 0x02});           // sysex escape
             Append(events, {0x00, 38, 80});                           // running status
             Append(events, {0x00, 0xB9, 7, 100, 0x00, 0xC9, 5});      // controller, program
             Append(events, {0x00, 0xE9, 0x00, 0x40, 0x00, 0xD9, 9});  // bend, pressure
             Append(events, {0x08, 0xFF, 0x58, 0x04, 4, 2, 24, 8});    // time signature
             return Smf(0, 480, {Track(events)});
         }(),
         0,
         480,
         {TempoAt(0, 600000), On(0, 9, 38, 70), On(16, 9, 38, 80)},
         24},
        {"format 1: tracks merge by tick, a tie in track order; unknown chunks skipped",
         [] {
             // A tie at tick 0 goes by track: the first track's tempo comes before the second
             // track's drum. The second tempo at 48 follows the note at 48 of its own track.
             Bytes file = Header(1, 2, 192);
             Append(file, Track(Tempo(0, 500000)));
             // A chunk of unknown type between tracks must be passed over.
             Append(file, Chunk("XFIH", {1, 2, 3}));
             Bytes drums = Drum(0, 36);
             Append(drums, Drum(48, 38));
             Append(drums, Tempo(0, 400000));  // a tempo change in another track
             Append(file, Track(drums));
             // The header announces two tracks, so whatever follows the second is not read.
             Append(file, {0xDE, 0xAD});  // bytes after the last track
             return file;
         }(),
         1,
         192,
         {TempoAt(0, 500000), On(0, 9, 36, 100), On(48, 9, 38, 100), TempoAt(48, 400000)},
         48},
        {"a header longer than 6 bytes",
         [] {
             // A MThd length of 8 announces two bytes beyond format, track count and division (0,
             // 1, 24), which must be skipped to reach the track.
             Bytes file = Chunk("MThd", {0, 0, 0, 1, 0, 24, 0xAA, 0xBB});
             Append(file, Track(Drum(3, 40)));
             return file;
         }(),
         0,
         24,
         {On(3, 9, 40, 100)},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<MidiFile> file = Read(c.bytes);
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(file->format, c.format);
        EXPECT_EQ(file->ticksPerQuarter, c.division);
        EXPECT_EQ(file->events, c.events);
        EXPECT_EQ(file->endTick, c.endTick);
    }
}

TEST(MidiFile, RefusesBrokenFilesSayingWhatIsWrong) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Going by the sizes in the messages below, oneNote's MTrk body is 8 bytes.
    const Bytes oneNote = Track(Drum(0, 36));
    // A header announcing one track, then the given track chunk.
    auto withTrack = [](int format, int division, const Bytes& track) {
        Bytes file = Header(format, 1, division);
        Append(file, track);
        return file;
    };
    // The body goes in as given, with no end of track added, so broken events can be placed.
    auto rawTrack = [&](const Bytes& body) { return withTrack(0, 96, Chunk("MTrk", body)); };
    // Offsets count from the file's start, and the track body begins at 22. So the byte after a
    // one-byte delta is 23, and the dangling 0x81 at body offset 4 is byte 26. Division 0xE728 has
    // its top bit set, which in a MIDI header marks SMPTE timing.
    const Case cases[] = {
        {"empty", {}, "groove.mid is no MIDI file: it does not begin with MThd"},
        {"a WAV file",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         "groove.mid is no MIDI file: it does not begin with MThd"},
        {"a header cut short",
         {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0},
         "groove.mid: its MThd header is cut short"},
        {"a header of 4 bytes",
         [] {
             // Six more bytes follow, so only the too-small length is at fault, not the file's
             // size.
             Bytes file = Chunk("MThd", {0, 0, 0, 1});
             Append(file, {0, 0, 0, 0, 0, 0});
             return file;
         }(),
         "groove.mid: its MThd header holds 4 bytes, fewer than 6"},
        {"a header claiming more than the file",
         [] {
             Bytes file = Header(0, 1, 96);
             // Byte 7 is the low byte of the MThd length, now 200.
             file[7] = 200;
             return file;
         }(),
         "groove.mid: its MThd header claims 200 bytes, past the end of the file"},
        {"a track chunk claiming more than the file",
         [&] {
             Bytes file = withTrack(0, 96, oneNote);
             // The header takes 14 bytes (4 type, 4 length, 6 fields), so the track chunk starts
             // at byte 14, and the low byte of its length is at 14 + 7.
             file[14 + 7] = 100;
             return file;
         }(),
         "groove.mid: the MTrk chunk at byte 14 claims 100 bytes, past the end of the file (30 "
         "bytes)"},
        {"a length near 4 GiB",
         [&] {
             Bytes file = withTrack(0, 96, oneNote);
             // Setting the high length byte gives 0xFF000000 + 8 = 4278190088, while the file is
             // 14 + 8 + 8 = 30 bytes.
             file[14 + 4] = 0xFF;
             return file;
         }(),
         "groove.mid: the MTrk chunk at byte 14 claims 4278190088 bytes, past the end of the "
         "file (30 bytes)"},
        {"SMPTE timing", withTrack(0, 0xE728, oneNote),
         "groove.mid: it is timed in SMPTE frames, not in beats: save the groove with ticks per "
         "quarter note"},
        {"format 2", withTrack(2, 96, oneNote),
         "groove.mid: it is of format 2 (independent patterns): save the groove as format 0 or 1"},
        {"format 7", withTrack(7, 96, oneNote), "groove.mid: format 7 is no MIDI format"},
        {"no ticks a beat", withTrack(0, 0, oneNote),
         "groove.mid: it counts 0 ticks per quarter note"},
        {"no track", Header(0, 0, 96), "groove.mid: it holds no track"},
        {"fewer tracks than announced",
         [&] {
             // Of three announced tracks only one MTrk follows, and the unknown chunk is not
             // counted, so the file ends after 1.
             Bytes file = Header(1, 3, 96);
             Append(file, oneNote);
             Append(file, Chunk("XXXX", {}));
             return file;
         }(),
         "groove.mid: its header announces 3 tracks, the file ends after 1"},
        {"a track without its end", rawTrack({0x00, 0x99, 36, 100}),
         "groove.mid: track 1 has no end of track event"},
        {"a delta time of five bytes", rawTrack({0x81, 0x80, 0x80, 0x80, 0x00, 0x99, 36, 100}),
         "groove.mid: track 1, byte 22: a delta time is longer than 4 bytes"},
        {"a delta time cut short", rawTrack({0x00, 0x99, 36, 100, 0x81}),
         "groove.mid: track 1, byte 26: a delta time is cut short by the track's end"},
        {"a data byte before any status", rawTrack({0x00, 36, 100, 0x00, 0xFF, 0x2F, 0x00}),
         "groove.mid: track 1, byte 23: a data byte with no status byte before it"},
        {"a status byte for data", rawTrack({0x00, 0x99, 36, 0x90, 0x00, 0xFF, 0x2F, 0x00}),
         "groove.mid: track 1, byte 23: status byte 0x90 where a data byte belongs"},
        {"a note cut short", rawTrack({0x00, 0x99, 36}),
         "groove.mid: track 1, byte 23: an event is cut short by the track's end"},
        {"a system message", rawTrack({0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00}),
         "groove.mid: track 1, byte 23: byte 0xF4 begins no event a MIDI file holds"},
        {"a tempo of 2 bytes", rawTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0}),
         "groove.mid: track 1, byte 23: a tempo event holds 2 bytes, not 3"},
        {"a tempo of 0", rawTrack({0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00}),
         "groove.mid: track 1, byte 23: a tempo of 0 microseconds per beat"},
        {"a meta event past the track's end", rawTrack({0x00, 0xFF, 0x01, 0x20, 'a'}),
         "groove.mid: track 1, byte 23: a meta event runs past the track's end"},
        {"a sysex past the track's end", rawTrack({0x00, 0xF0, 0x8F, 0x7F, 0x7E}),
         "groove.mid: track 1, byte 23: a sysex event runs past the track's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<MidiFile> file = Read(c.bytes);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), c.error);
    }
}

TEST(MidiFile, RefusesAbsurdSizesBeforeTheyCostMemory) {
    // One event more than any groove: three bytes each with running status, under 4 MiB.
    Bytes events = {0x00, 0x99, 36, 100};
    // Room for kMostMidiEvents repeats of 3 bytes plus the first 4, so appending never
    // reallocates.
    events.reserve(3 * kMostMidiEvents + 8);
    // With the first note-on, the track holds kMostMidiEvents + 1 notes, one past the 1048576
    // named in the message.
    for (std::size_t i = 1; i <= kMostMidiEvents; ++i) Append(events, {0x00, 36, 100});
    const Bytes many = Smf(0, 96, {Track(events)});
    ASSERT_LT(many.size(), kMostMidiFileBytes);
    const Result<MidiFile> tooMany = Read(many);
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.error(), "groove.mid: it holds more than 1048576 notes and tempo changes");

    // Two tracks that only together hold too many.
    Bytes half = {0x00, 0x99, 36, 100};
    // Each track holds 1 + kMostMidiEvents / 2 notes, within the limit alone, but together they
    // come to kMostMidiEvents + 2.
    for (std::size_t i = 1; i < kMostMidiEvents / 2 + 1; ++i) Append(half, {0x00, 36, 100});
    const Result<MidiFile> together = Read(Smf(1, 96, {Track(half), Track(half)}));
    ASSERT_FALSE(together);
    EXPECT_EQ(together.error(), "groove.mid: it holds more than 1048576 notes and tempo changes");

    Bytes large = Smf(0, 96, {Track(Drum(0, 36))});
    // Zero padding after the track puts the file one byte past kMostMidiFileBytes, the 4 MiB of
    // the message, and the size is refused before any parsing.
    large.resize(kMostMidiFileBytes + 1);
    const Result<MidiFile> tooLarge = Read(large);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error(), "groove.mid is larger than any drum groove (4 MiB)");

    // From a file, its name said; a file of exactly 4 MiB is read.
    test::TempDir dir;
    test::WriteBytes(dir / "big.mid", large);
    // Read from disk, the message names the full path instead of groove.mid.
    const Result<MidiFile> fromDisk = ReadMidiFile(dir / "big.mid");
    ASSERT_FALSE(fromDisk);
    EXPECT_EQ(fromDisk.error(), dir / "big.mid" + " is larger than any drum groove (4 MiB)");
    // At exactly the limit the padded file reads, so trailing zeros after the last track are no
    // fault.
    large.resize(kMostMidiFileBytes);
    test::WriteBytes(dir / "big.mid", large);
    EXPECT_TRUE(ReadMidiFile(dir / "big.mid"));
    const Result<MidiFile> missing = ReadMidiFile(dir / "gone.mid");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("gone.mid"), std::string::npos) << missing.error();
}

TEST(MidiFile, WrittenFilesReadBackEventForEvent) {
    MidiFile file;
    file.format = 1;  // written as format 0, one track
    file.ticksPerQuarter = 480;
    // The last note lies more than 0x0FFFFFFF ticks, the most a four-byte delta holds, after the
    // tempo at 960, and must still come back at its tick.
    file.events = {TempoAt(0, 428571),     On(0, 9, 36, 127),         On(0, 9, 42, 1),
                   Off(60, 9, 36, 0),      Off(60, 9, 42, 64),        On(480, 0, 60, 90),
                   TempoAt(960, 0xFFFFFF), On(0x30000000, 9, 49, 100)};  // a gap of 2^29
    // An endTick 1920 ticks past the last event must survive the round trip.
    file.endTick = 0x30000000 + 1920;
    const Bytes bytes = MidiFileBytes(file);
    // Format 0, one track, 480 ticks a beat, as a sequencer reads the header.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
              (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0}));
    const Result<MidiFile> back = Read(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->format, 0);
    EXPECT_EQ(back->ticksPerQuarter, 480);
    EXPECT_EQ(back->events, file.events);
    EXPECT_EQ(back->endTick, file.endTick);

    // On disk, atomically, and never over an input.
    test::TempDir dir;
    // With no inputs listed, the file on disk holds exactly what MidiFileBytes gave.
    ASSERT_TRUE(WriteMidiFile(dir / "beat.mid", file, {}));
    EXPECT_EQ(test::ReadBytes(dir / "beat.mid"), bytes);
    test::WriteBytes(dir / "in.txt", {'x'});
    // A target that is listed as an input is refused and keeps its byte.
    EXPECT_FALSE(WriteMidiFile(dir / "in.txt", file, {dir / "in.txt"}));
    EXPECT_EQ(test::ReadBytes(dir / "in.txt"), Bytes{'x'});
}

TEST(MidiFile, IsToldByItsNameOrItsFirstBytes) {
    test::TempDir dir;
    // Its one byte is no MIDI data, yet the .MID ending counts, so the ending is matched without
    // regard to case.
    test::WriteBytes(dir / "beat.MID", {'x'});
    // An empty file with a .midi ending counts too.
    test::WriteBytes(dir / "beat.midi", {});
    // This file has no ending, but its bytes begin with MThd.
    test::WriteBytes(dir / "groove", Smf(0, 96, {Track(Drum(0, 36))}));
    test::WriteBytes(dir / "rock.txt", {'B', 'D', '1', ' ', 'x'});
    EXPECT_TRUE(IsMidiFile(dir / "beat.MID"));
    EXPECT_TRUE(IsMidiFile(dir / "beat.midi"));
    EXPECT_TRUE(IsMidiFile(dir / "groove"));
    EXPECT_FALSE(IsMidiFile(dir / "rock.txt"));
    // A path that does not exist is no MIDI file.
    EXPECT_FALSE(IsMidiFile(dir / "gone"));
}

}  // namespace
}  // namespace brevik

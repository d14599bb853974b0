/*
 * Parses Standard MIDI Files into one list of note and tempo events and writes such a list back as
 * a format 0 file. ReadMidi reads at most one byte past kMostMidiFileBytes from a source,
 * ParseMidi checks the MThd header and walks the chunks, and one TrackReader per MTrk chunk
 * decodes delta times, running status, meta and sysex events, keeping only notes and tempos. A
 * stable sort on tick merges all tracks. MidiFileBytes reverses this: it sorts, writes deltas as
 * variable-length quantities and wraps one MTrk in a header, and WriteMidiFile hands those bytes
 * to AtomicFile.
 */
#include "core/io/midi_file.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// 0x0FFFFFFF is 268435455, the 28 bits that four seven-bit groups can carry.
constexpr std::uint32_t kMostDelta = 0x0FFFFFFF;  // four bytes of seven bits

std::uint32_t Big32(const std::uint8_t* p) {
    // Big-endian, as every number in a MIDI file is.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

int Big16(const std::uint8_t* p) {
    return p[0] << 8 | p[1];
}

std::string Hex(std::uint8_t byte) {
    const char digits[] = "0123456789ABCDEF";
    // For example, 0xF4 becomes "0xF4".
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// One track's bytes read as events; `number` counts tracks from 1, as messages name them.
class TrackReader {
  public:
    // begin and end are byte offsets into file, end exclusive.
    TrackReader(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
                std::size_t number)
        : file_(file), at_(begin), end_(end), number_(number) {}

    // Appends the track's events (tick order) to `events`; `endTick` becomes its end.
    Status Read(std::vector<MidiEvent>& events, std::uint64_t& endTick) {
        std::uint64_t tick = 0;
        // 0 means no status byte seen yet; a real status byte is at least 0x80, so the two never
        // collide.
        std::uint8_t running = 0;
        while (at_ < end_) {
            std::uint32_t delta = 0;
            // where_ is set before each item so Error names the offset where the failing item
            // began.
            where_ = at_;
            if (Status read = Quantity(delta, "a delta time"); !read) return read;
            tick += delta;
            where_ = at_;
            if (at_ >= end_) return Error("an event is cut short by the track's end");
            const std::uint8_t lead = file_[at_];
            if (lead == 0xFF) {
                ++at_;
                if (at_ >= end_) return Error("a meta event is cut short by the track's end");
                const std::uint8_t type = file_[at_++];
                std::uint32_t length = 0;
                if (Status read = Quantity(length, "a meta event's length"); !read) return read;
                // Compared with the bytes left instead of adding to at_, so a huge length cannot
                // overflow the check.
                if (length > end_ - at_) return Error("a meta event runs past the track's end");
                if (type == 0x2F) {  // end of track; what follows in the chunk is never played
                    endTick = tick;
                    return {};
                }
                if (type == 0x51) {
                    if (length != 3) {
                        return Error("a tempo event holds " + std::to_string(length) +
                                     " bytes, not 3");
                    }
                    MidiEvent tempo;
                    tempo.tick = tick;
                    tempo.kind = MidiEventKind::Tempo;
                    // Three big-endian bytes: 07 A1 20 gives 500000 microseconds per beat, 120
                    // BPM.
                    tempo.tempo = std::uint32_t{file_[at_]} << 16 |
                                  std::uint32_t{file_[at_ + 1]} << 8 | file_[at_ + 2];
                    // Time would stand still: every later note at one instant.
                    if (tempo.tempo == 0) return Error("a tempo of 0 microseconds per beat");
                    if (Status kept = Keep(events, tempo); !kept) return kept;
                }
                // Every meta event's payload is skipped, the tempo's included, since its bytes
                // were read in place.
                at_ += length;
            } else if (lead == 0xF0 || lead == 0xF7) {
                ++at_;
                std::uint32_t length = 0;
                if (Status read = Quantity(length, "a sysex event's length"); !read) return read;
                if (length > end_ - at_) return Error("a sysex event runs past the track's end");
                at_ += length;
            } else if (lead > 0xF0) {
                return Error("byte " + Hex(lead) + " begins no event a MIDI file holds");
            } else {
                std::uint8_t status = running;
                // A byte with its high bit set is a new status and is consumed; otherwise it is
                // the first data byte under running status and stays for the loop below.
                if (lead & 0x80) {
                    status = lead;
                    ++at_;
                } else if (running == 0) {
                    return Error("a data byte with no status byte before it");
                }
                // Files lean on running status across meta and sysex events too, though the
                // standard cancels it there: a data byte can mean nothing else.
                running = status;
                // (status & 0xE0) == 0xC0 matches both 0xCn (program change) and 0xDn (channel
                // pressure), the two kinds with one data byte; all others carry two.
                const std::size_t count = (status & 0xE0) == 0xC0 ? 1 : 2;
                if (end_ - at_ < count) return Error("an event is cut short by the track's end");
                std::uint8_t data[2] = {0, 0};
                for (std::size_t i = 0; i < count; ++i) {
                    data[i] = file_[at_++];
                    if (data[i] & 0x80) {
                        return Error("status byte " + Hex(data[i]) + " where a data byte belongs");
                    }
                }
                const int kind = status & 0xF0;
                // Only note-on and note-off are kept; controllers, program changes and the rest
                // are read past. A note-on of velocity 0 is stored as a note-off.
                if (kind == 0x80 || kind == 0x90) {
                    MidiEvent note;
                    note.tick = tick;
                    note.kind = kind == 0x90 && data[1] > 0 ? MidiEventKind::NoteOn
                                                            : MidiEventKind::NoteOff;
                    note.channel = status & 0x0F;
                    note.note = data[0];
                    note.velocity = data[1];
                    if (Status kept = Keep(events, note); !kept) return kept;
                }
            }
        }
        // Reached when the chunk's bytes run out before an FF 2F event.
        return Failure("track " + std::to_string(number_) + " has no end of track event");
    }

  private:
    Status Error(const std::string& what) const {
        return Failure("track " + std::to_string(number_) + ", byte " + std::to_string(where_) +
                       ": " + what);
    }

    // A variable-length quantity: seven bits a byte, the high bit set on all but the last.
    Status Quantity(std::uint32_t& value, const char* what) {
        // For example 0x81 0x00 gives 1 << 7 | 0 = 128. A fifth byte is never read: a fourth one
        // with its high bit set fails.
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_ >= end_) return Error(std::string(what) + " is cut short by the track's end");
            const std::uint8_t byte = file_[at_++];
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) return {};
        }
        return Error(std::string(what) + " is longer than 4 bytes");
    }

    static Status Keep(std::vector<MidiEvent>& events, const MidiEvent& event) {
        // This counts only the one track's vector; ParseMidi checks the total across tracks.
        if (events.size() >= kMostMidiEvents) {
            return Failure("it holds more than " + std::to_string(kMostMidiEvents) +
                           " notes and tempo changes");
        }
        events.push_back(event);
        return {};
    }

    std::span<const std::uint8_t> file_;
    std::size_t at_;
    std::size_t where_ = 0;  // the first byte of the event (or delta time) read now
    std::size_t end_;
    std::size_t number_;
};

Result<MidiFile> ParseMidi(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    // The tag is checked before the size, so a short file that is not MIDI still gets the "is no
    // MIDI file" message.
    if (size < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
        return Failure("is no MIDI file: it does not begin with MThd");
    }
    // 14 bytes: the 4-byte tag, the 4-byte length and the six bytes of format, track count and
    // division.
    if (size < 14) return Failure("its MThd header is cut short");
    const std::uint32_t headerLength = Big32(&bytes[4]);
    if (headerLength < 6) {
        return Failure("its MThd header holds " + std::to_string(headerLength) +
                       " bytes, fewer than 6");
    }
    // A header longer than 6 bytes is accepted; its extra bytes are passed over because chunks
    // start at 8 + headerLength.
    if (headerLength > size - 8) {
        return Failure("its MThd header claims " + std::to_string(headerLength) +
                       " bytes, past the end of the file");
    }
    MidiFile file;
    file.format = Big16(&bytes[8]);
    const int tracks = Big16(&bytes[10]);
    const int division = Big16(&bytes[12]);
    if (file.format == 2) {
        return Failure(
            "it is of format 2 (independent patterns): save the groove as format 0 or 1");
    }
    if (file.format > 2)
        return Failure("format " + std::to_string(file.format) + " is no MIDI format");
    // The high bit of the division field marks SMPTE timing.
    if (division & 0x8000) {
        return Failure(
            "it is timed in SMPTE frames, not in beats: save the groove with ticks "
            "per quarter note");
    }
    if (division == 0) return Failure("it counts 0 ticks per quarter note");
    if (tracks == 0) return Failure("it holds no track");
    file.ticksPerQuarter = division;
    file.tracks = static_cast<std::size_t>(tracks);

    std::vector<MidiEvent> events;
    std::size_t at = 8 + headerLength;
    std::size_t found = 0;
    while (found < file.tracks) {
        // at never passes size, since each step adds 8 plus a length already checked against what
        // remains, so size - at cannot wrap.
        if (size - at < 8) {
            return Failure("its header announces " + std::to_string(tracks) +
                           " tracks, the file ends after " + std::to_string(found));
        }
        const std::uint32_t length = Big32(&bytes[at + 4]);
        if (length > size - at - 8) {
            // The chunk tag can be any four bytes, so it reaches the message only through
            // TextForMessage.
            const std::string type(reinterpret_cast<const char*>(&bytes[at]), 4);
            return Failure("the " + TextForMessage(type) + " chunk at byte " + std::to_string(at) +
                           " claims " + std::to_string(length) +
                           " bytes, past the end of the file (" + std::to_string(size) + " bytes)");
        }
        // Chunks of other kinds are skipped, as the standard asks of every reader.
        if (std::memcmp(&bytes[at], "MTrk", 4) == 0) {
            ++found;
            std::vector<MidiEvent> track;
            std::uint64_t end = 0;
            // Tracks are numbered from 1 by MTrk chunks alone, not by every chunk.
            TrackReader reader(bytes, at + 8, at + 8 + length, found);
            if (Status read = reader.Read(track, end); !read) return read;
            if (events.size() + track.size() > kMostMidiEvents) {
                return Failure("it holds more than " + std::to_string(kMostMidiEvents) +
                               " notes and tempo changes");
            }
            events.insert(events.end(), track.begin(), track.end());
            // The file's end is the latest end of any track.
            file.endTick = std::max(file.endTick, end);
        }
        at += 8 + length;
    }
    // Each track is in tick order already: a stable sort keeps tracks, and their events, in
    // the order the file has them where ticks are equal.
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    file.events = std::move(events);
    return file;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void Put16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Splits the value into seven-bit groups from the low end, then writes them from the high end with
// the high bit set on all but the last: 128 becomes 0x81 0x00, and 0 becomes a single 0x00.
void PutQuantity(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
}

// A delta time; a gap longer than one quantity holds is bridged by empty text events.
void PutDelta(std::vector<std::uint8_t>& out, std::uint64_t delta) {
    // A gap of 0x10000000 ticks is written as 0x0FFFFFFF, an empty text event FF 01 00, then a
    // delta of 1.
    while (delta > kMostDelta) {
        PutQuantity(out, kMostDelta);
        out.insert(out.end(), {0xFF, 0x01, 0x00});
        delta -= kMostDelta;
    }
    PutQuantity(out, static_cast<std::uint32_t>(delta));
}

// Clamps into 0 to 127, so a stray value can never set the high bit that marks a status byte.
std::uint8_t Data(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

}  // namespace

Result<MidiFile> ReadMidi(ByteSource& source) {
    const std::string name = TextForMessage(source.Name());
    // A source whose size is known is refused before anything is read.
    if (source.SizeKnown() && source.Size() > kMostMidiFileBytes) {
        return Failure(name + " is larger than any drum groove (4 MiB)");
    }
    std::vector<std::uint8_t> bytes;
    // One byte past the cap is asked for, so a source of unknown size that goes beyond it shows
    // up.
    if (Status read = ReadUpTo(source, bytes, kMostMidiFileBytes + 1); !read) return read;
    if (bytes.size() > kMostMidiFileBytes) {
        return Failure(name + " is larger than any drum groove (4 MiB)");
    }
    Result<MidiFile> file = ParseMidi(bytes);
    if (!file) {
        // "x.mid is no MIDI file: ..." reads on; other faults after a colon.
        const bool isNo = file.error().starts_with("is no");
        return Failure(name + (isNo ? " " : ": ") + file.error());
    }
    return file;
}

Result<MidiFile> ReadMidiFile(const std::string& path) {
    FileSource file;
    if (Status opened = file.Open(path); !opened) return opened;
    return ReadMidi(file);
}

bool IsMidiFile(const std::string& path) {
    const std::string extension = ToLowerAscii(FileNameExtension(path));
    // The extension alone decides first, without touching the file.
    if (extension == ".mid" || extension == ".midi" || extension == ".smf") return true;
    // A pipe is never opened here: it is read once, by the reader that takes it.
    if (KindOf(path) != FileKind::Regular) return false;
    FileSource file;
    if (!file.Open(path)) return false;
    std::uint8_t head[4] = {};
    const Result<std::size_t> read = file.Read(head, sizeof head);
    // True only when all four bytes were read and they spell MThd.
    return read && *read == 4 && std::memcmp(head, "MThd", 4) == 0;
}

std::vector<std::uint8_t> MidiFileBytes(const MidiFile& file) {
    // A copy, so the caller's order is untouched; the stable sort keeps events of equal tick in
    // their given order.
    std::vector<MidiEvent> events = file.events;
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    std::vector<std::uint8_t> track;
    std::uint64_t tick = 0;
    for (const MidiEvent& e : events) {
        // After the sort no tick is below the previous one, so the difference cannot wrap.
        PutDelta(track, e.tick - tick);
        tick = e.tick;
        const auto channel = static_cast<std::uint8_t>(e.channel & 0x0F);
        switch (e.kind) {
            case MidiEventKind::NoteOn:
                // A note-on of velocity 0 would be read back as a note-off.
                track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | channel), Data(e.note),
                                           std::max<std::uint8_t>(1, Data(e.velocity))});
                break;
            case MidiEventKind::NoteOff:
                track.insert(track.end(), {static_cast<std::uint8_t>(0x80 | channel), Data(e.note),
                                           Data(e.velocity)});
                break;
            case MidiEventKind::Tempo: {
                // Clamped to 1 to 0xFFFFFF: it fits the three bytes written, and the 0 the reader
                // refuses is never written.
                const std::uint32_t tempo = std::clamp<std::uint32_t>(e.tempo, 1, 0xFFFFFF);
                track.insert(track.end(), {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16),
                                           static_cast<std::uint8_t>(tempo >> 8),
                                           static_cast<std::uint8_t>(tempo)});
                break;
            }
        }
    }
    // The end of track sits at endTick, or at the last event when that is later.
    PutDelta(track, std::max(file.endTick, tick) - tick);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
    Put32(out, 6);
    Put16(out, 0);  // format 0: one track
    Put16(out, 1);
    // Clamped to 1 to 0x7FFF so neither 0 nor the SMPTE bit, both refused on reading, is ever
    // written.
    Put16(out, std::clamp(file.ticksPerQuarter, 1, 0x7FFF));
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    Put32(out, static_cast<std::uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

Status WriteMidiFile(const std::string& path, const MidiFile& file, const InputPaths& inputs,
                     Placement placement) {
    const std::vector<std::uint8_t> bytes = MidiFileBytes(file);
    AtomicFile out(path, inputs, placement);
    if (Status opened = out.Open(); !opened) return opened;
    // A short write discards the file through Abort instead of committing part of it.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size()) {
        out.Abort();
        return Failure("Could not write " + TargetText(path));
    }
    // Commit's own Status is what the caller gets back.
    return out.Commit();
}

}  // namespace brevik

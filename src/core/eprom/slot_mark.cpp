/*
 * Judges a slot's sound from its WAV chunks: whether the machine would play it as noise, play
 * nothing, or cut its end because the data chunk outgrows the slot. MarkSlotSound reads the chunks
 * and sets these flags; MarkSlotFile finds and opens a slot's file first, turning an unreadable
 * one into a missing mark. SlotMarkCodes orders the flags, and SlotMarkText, SlotMarkDetail and
 * DataChunkLine word them at three lengths, with byte counts from GroupedNumber.
 */
#include "core/eprom/slot_mark.h"

#include "core/audio/wav_header.h"
#include "core/eprom/slot_sound.h"
#include "core/io/file_system.h"

namespace brevik {

namespace {

// Adds the header's claim only when the file ends before the data chunk it declares.
std::string DataLength(const SlotMark& mark) {
    std::string text = GroupedNumber(mark.chunks.dataBytes) + " bytes";
    if (mark.chunks.dataCutShort) {
        text += " (its header says " + GroupedNumber(mark.chunks.dataDeclared) +
                "; the file ends first)";
    }
    return text;
}

}  // namespace

// Commas go in from the right, so each insert leaves the places still to come unmoved: 1234567
// takes one at 4, then at 1, giving "1,234,567"; "529" gets none, as its first place is 0.
std::string GroupedNumber(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

std::vector<SlotMarkCode> SlotMarkCodes(const SlotMark& mark) {
    // A missing file or one without samples is said alone, whatever else is set.
    if (mark.missing) return {SlotMarkCode::Missing};
    if (mark.noSamples) return {SlotMarkCode::NoSamples};
    std::vector<SlotMarkCode> codes;
    if (mark.playsAsNoise) codes.push_back(SlotMarkCode::PlaysAsNoise);
    if (mark.longer) codes.push_back(SlotMarkCode::Longer);
    return codes;
}

std::string SlotMarkCodeText(SlotMarkCode code) {
    switch (code) {
        case SlotMarkCode::Missing:
            return "missing file";
        case SlotMarkCode::NoSamples:
            return "no samples: silent";
        case SlotMarkCode::PlaysAsNoise:
            return "not a slot sound: plays as noise";
        case SlotMarkCode::Longer:
            break;
    }
    return "longer than the slot";
}

Result<SlotMark> MarkSlotSound(ByteSource& sound, std::uint32_t capacityBytes) {
    Result<WavChunks> chunks = ReadWavChunks(sound);
    if (!chunks) return chunks.status();
    SlotMark mark;
    mark.chunks = *chunks;
    mark.capacityBytes = capacityBytes;
    mark.playsAsNoise = !IsMono16BitPcm(mark.chunks);
    // A file no longer than the 44 header bytes the builder skips gives it no samples at all, so
    // it stays silent rather than noisy; a source of unknown size keeps the noise mark.
    if (mark.playsAsNoise && sound.SizeKnown() && sound.Size() <= kWavHeaderBytes) {
        mark.playsAsNoise = false;
        mark.noSamples = true;
    }
    // Without a data chunk there is no length to hold against the slot.
    mark.longer = mark.chunks.dataFound && mark.chunks.dataBytes > capacityBytes;
    return mark;
}

SlotMark MarkSlotFile(const SoundSlot& slot, const std::string& slotText,
                      const std::string& programFolder) {
    SlotMark none;
    none.capacityBytes = slot.CapacityBytes;
    if (slotText.empty()) return none;
    const std::string path = ResolveSlotPath(slotText, programFolder);
    const FileKind kind = KindOf(path);
    // A pipe would hold the window until someone writes to it.
    if (kind == FileKind::Other) return none;
    FileSource file;
    if (kind != FileKind::Regular || !file.Open(path)) {
        none.missing = true;
        return none;
    }
    Result<SlotMark> mark = MarkSlotSound(file, slot.CapacityBytes);
    // A failed chunk read is reported as a missing file, not as an error.
    if (!mark) {
        none.missing = true;
        return none;
    }
    return *mark;
}

std::string SlotMarkText(const SlotMark& mark) {
    const std::vector<SlotMarkCode> codes = SlotMarkCodes(mark);
    if (codes.empty()) return "";
    const std::string longer = "data " + GroupedNumber(mark.chunks.dataBytes) +
                               " bytes, slot holds " + GroupedNumber(mark.capacityBytes);
    // Plays as noise says the lengths after its own words; a mark that is only longer says them
    // as what is longer.
    switch (codes.front()) {
        case SlotMarkCode::Missing:
        case SlotMarkCode::NoSamples:
            return SlotMarkCodeText(codes.front());
        case SlotMarkCode::PlaysAsNoise:
            return SlotMarkCodeText(codes.front()) + (codes.size() > 1 ? "; " + longer : "");
        case SlotMarkCode::Longer:
            break;
    }
    return SlotMarkCodeText(SlotMarkCode::Longer) + ": " + longer;
}

std::string SlotMarkDetail(const SlotMark& mark) {
    if (mark.missing) return "No sound file can be read at this path: the slot will be silent.";
    if (mark.noSamples) {
        return SampleFormText(mark.chunks) +
               ", ending within the first 44 bytes: the slot will be silent.";
    }
    std::string detail;
    if (mark.playsAsNoise) {
        detail = SampleFormText(mark.chunks) +
                 ": the machine plays 16-bit mono PCM samples, so it would play this as noise.";
    }
    if (mark.longer) {
        // A newline separates the length sentence when the noise sentence came first.
        detail += std::string(detail.empty() ? "" : "\n") + "The data chunk holds " +
                  DataLength(mark) + ", the slot " + GroupedNumber(mark.capacityBytes) +
                  ": the end is cut off.";
    }
    return detail;
}

std::string DataChunkLine(const SlotMark& mark) {
    std::string line = mark.chunks.dataFound ? "data chunk: " + DataLength(mark) : "no data chunk";
    line += ", slot holds " + GroupedNumber(mark.capacityBytes) + ": ";
    // No samples ends the line at once; with neither noise nor length the sound fits.
    if (mark.noSamples) return line + SlotMarkCodeText(SlotMarkCode::NoSamples);
    if (!mark.longer && !mark.playsAsNoise) return line + "fits";
    if (mark.longer) line += SlotMarkCodeText(SlotMarkCode::Longer);
    // Both marks are joined by "; ", length first, then the sample form and the noise words.
    if (mark.playsAsNoise) {
        line += std::string(mark.longer ? "; " : "") + SampleFormText(mark.chunks) + ", " +
                SlotMarkCodeText(SlotMarkCode::PlaysAsNoise);
    }
    return line;
}

}  // namespace brevik

#include "core/eprom/slot_mark.h"

#include "core/audio/wav_header.h"
#include "core/eprom/slot_sound.h"
#include "core/io/file_system.h"

namespace brevik {

namespace {

constexpr char kNoise[] = "not a slot sound: plays as noise";
constexpr char kSilent[] = "no samples: silent";

std::string DataLength(const SlotMark& mark) {
    std::string text = GroupedNumber(mark.chunks.dataBytes) + " bytes";
    if (mark.chunks.dataCutShort) {
        text += " (its header says " + GroupedNumber(mark.chunks.dataDeclared) +
                "; the file ends first)";
    }
    return text;
}

}  // namespace

std::string GroupedNumber(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

Result<SlotMark> MarkSlotSound(ByteSource& sound, std::uint32_t capacityBytes) {
    Result<WavChunks> chunks = ReadWavChunks(sound);
    if (!chunks) return chunks.status();
    SlotMark mark;
    mark.chunks = *chunks;
    mark.capacityBytes = capacityBytes;
    mark.playsAsNoise = !IsMono16BitPcm(mark.chunks);
    if (mark.playsAsNoise && sound.SizeKnown() && sound.Size() <= kWavHeaderBytes) {
        mark.playsAsNoise = false;
        mark.noSamples = true;
    }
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
    if (!mark) {
        none.missing = true;
        return none;
    }
    return *mark;
}

std::string SlotMarkText(const SlotMark& mark) {
    if (mark.missing) return "missing file";
    if (mark.noSamples) return kSilent;
    std::string longer = "data " + GroupedNumber(mark.chunks.dataBytes) + " bytes, slot holds " +
                         GroupedNumber(mark.capacityBytes);
    if (mark.playsAsNoise && mark.longer) return std::string(kNoise) + "; " + longer;
    if (mark.playsAsNoise) return kNoise;
    if (mark.longer) return "longer than the slot: " + longer;
    return "";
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
        detail += std::string(detail.empty() ? "" : "\n") + "The data chunk holds " +
                  DataLength(mark) + ", the slot " + GroupedNumber(mark.capacityBytes) +
                  ": the end is cut off.";
    }
    return detail;
}

std::string DataChunkLine(const SlotMark& mark) {
    std::string line = mark.chunks.dataFound ? "data chunk: " + DataLength(mark) : "no data chunk";
    line += ", slot holds " + GroupedNumber(mark.capacityBytes) + ": ";
    if (mark.noSamples) return line + kSilent;
    if (!mark.longer && !mark.playsAsNoise) return line + "fits";
    if (mark.longer) line += "longer than the slot";
    if (mark.playsAsNoise) {
        line += std::string(mark.longer ? "; " : "") + SampleFormText(mark.chunks) + ", " + kNoise;
    }
    return line;
}

}  // namespace brevik

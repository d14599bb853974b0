// The entry points the web page calls. The page keeps its sounds and images as files on
// Emscripten's in-memory file system and passes their paths; everything that decides a byte
// of an image is the core's, exactly as brevik-cli and the desktop program run it. Texts come
// back as JSON in one buffer that stays valid until the next call.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/sound_check.h"
#include "core/audio/sound_prepare.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/input_file.h"
#include "core/project/image_extraction.h"

namespace {

using namespace brevik;

std::string g_reply;

// Emscripten starts with a umask of 0777, which would leave every file the core writes
// unreadable to the page: the usual 022 of a desktop instead, before any entry point runs.
const bool g_umaskSet = [] {
    ::umask(022);
    return true;
}();

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* Reply(std::string json) {
    g_reply = std::move(json);
    return g_reply.c_str();
}

const char* ErrorReply(const std::string& error) {
    return Reply("{\"ok\":false,\"error\":" + Quoted(error) + "}");
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < SlotCount;
}

// `count` texts given one a line (the slots in screen order, or the banks); missing lines
// are empty.
std::vector<std::string> SplitLines(const char* lines, std::size_t count) {
    std::vector<std::string> texts(count);
    std::string_view rest(lines ? lines : "");
    for (std::string& text : texts) {
        const std::size_t end = rest.find('\n');
        text = std::string(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return texts;
}

}  // namespace

extern "C" {

// The slot table in screen order, for the page's rows.
EMSCRIPTEN_KEEPALIVE const char* brevik_slot_table() {
    std::string json = "[";
    for (const SoundSlot& s : SlotTable) {
        if (json.size() > 1) json += ',';
        json += "{\"key\":" + Quoted(s.Key) + ",\"caption\":" + Quoted(s.Caption) +
                ",\"panel\":" + std::to_string(s.Panel) + ",\"row\":" + std::to_string(s.Row) +
                ",\"capacityLabel\":" + Quoted(s.CapacityLabel) +
                ",\"capacityBytes\":" + std::to_string(s.CapacityBytes) + "}";
    }
    return Reply(json + "]");
}

// Builds a 27C400 image from the sounds named one a line. {"ok":true,"failed":[slot...]}, the
// failed slots being those whose file could not be opened (silent in the image).
EMSCRIPTEN_KEEPALIVE const char* brevik_build_image(const char* imagePath, const char* slotTexts) {
    std::string failed;
    const std::vector<std::string> lines = SplitLines(slotTexts, SlotCount);
    SlotTexts texts;
    std::copy(lines.begin(), lines.end(), texts.begin());
    const Status built = BuildEpromImage(
        imagePath, texts, "/", [&](const SoundSlot& slot, const std::string&, const std::string&) {
            if (!failed.empty()) failed += ',';
            failed += std::to_string(FindSlot(slot.Key));
        });
    if (!built) return ErrorReply(built.error());
    return Reply("{\"ok\":true,\"failed\":[" + failed + "]}");
}

// True for a sound that goes into the slot exactly as it is: a 16-bit mono PCM WAV file at
// 31250 Hz (longer than the slot or not: the builder cuts it where the desktop program does).
EMSCRIPTEN_KEEPALIVE int brevik_is_slot_sound(int slot, const char* path) {
    if (!ValidSlot(slot)) return 0;
    const SoundHeaderCheck check = CheckSoundHeader(path, SlotTable[slot].CapacityBytes);
    if (!check.opened || check.header.bitsPerSample != 16) return 0;
    for (SoundNote note : check.notes) {
        if (note == SoundNote::NotMonoPcm || note == SoundNote::RateNot31250) return 0;
    }
    return 1;
}

// What the slot will hold: fill, peak as the machine plays it, and the marks of what will
// sound wrong, with the sound check's notes.
EMSCRIPTEN_KEEPALIVE const char* brevik_analyze_slot(int slot, const char* path) {
    if (!ValidSlot(slot)) return ErrorReply("no slot " + std::to_string(slot));
    const SoundSlot& s = SlotTable[slot];
    const SlotReport r = AnalyzeSlot(s, path, "/");
    std::string marks;
    for (const std::string& mark : ReportMarks(r)) {
        marks += (marks.empty() ? "" : ",") + Quoted(mark);
    }
    std::string notes;
    for (SoundNote note : CheckSoundHeader(path, s.CapacityBytes).notes) {
        notes += (notes.empty() ? "" : ",") + Quoted(SoundNoteText(note));
    }
    return Reply("{\"ok\":true,\"usedPercent\":" + std::to_string(r.usedPercent) +
                 ",\"samplesTaken\":" + std::to_string(r.samplesTaken) + ",\"peakDbfs\":" +
                 std::to_string(r.peakDbfs) + ",\"tooLong\":" + (r.tooLong ? "true" : "false") +
                 ",\"clipping\":" + (r.clipping ? "true" : "false") +
                 ",\"missing\":" + (r.missing ? "true" : "false") + ",\"marks\":[" + marks +
                 "],\"notes\":[" + notes + "]}");
}

// Writes what the machine plays for the slot (cut to its range, encoded and decoded back) as
// a 31250 Hz WAV file.
EMSCRIPTEN_KEEPALIVE const char* brevik_write_heard(int slot, const char* soundPath,
                                                    const char* wavPath) {
    if (!ValidSlot(slot)) return ErrorReply("no slot " + std::to_string(slot));
    const SlotReport report = AnalyzeSlot(SlotTable[slot], soundPath, "/");
    const Status written = WriteMonoWav(wavPath, {soundPath}, kSlotSampleRate, report.heard);
    if (!written) return ErrorReply(written.error());
    return Reply("{\"ok\":true}");
}

// A sound the browser has decoded, mixed to mono and resampled to 31250 Hz (count floats,
// full scale 1.0), prepared with the desktop program's options and written as a slot sound.
// fitSlot is the slot to fit, or -1 to keep the whole sound; normalize != 0 sets the peak to
// normalizeDbfs.
EMSCRIPTEN_KEEPALIVE const char* brevik_prepare(const float* mono, std::uint32_t count,
                                                int normalize, double normalizeDbfs, int fitSlot,
                                                const char* wavPath) {
    PrepareOptions options;
    if (normalize != 0) options.normalizeDbfs = normalizeDbfs;
    if (ValidSlot(fitSlot)) options.fitBytes = SlotTable[fitSlot].CapacityBytes;
    const std::vector<std::int16_t> samples =
        ShapePreparedSamples(std::vector<float>(mono, mono + count), options);
    // The samples come from memory: no input file to keep.
    const Status written = WriteMonoWav(wavPath, {}, kSlotSampleRate, samples);
    if (!written) return ErrorReply(written.error());
    return Reply("{\"ok\":true,\"samples\":" + std::to_string(samples.size()) + "}");
}

// What a file is: {"kind":"27C400 image"|"27C160 image"|"WAV file"|"not an EPROM image"}.
EMSCRIPTEN_KEEPALIVE const char* brevik_judge_image(const char* path) {
    InputFile file;
    std::string error;
    if (!file.Open(path, &error)) return ErrorReply(error);
    std::vector<std::uint8_t> first(12);
    first.resize(std::fread(first.data(), 1, first.size(), file.Stream()));
    const ImageFileKind kind = JudgeImageFile(FileSizeOf(path), first);
    return Reply("{\"ok\":true,\"kind\":" + Quoted(ImageFileKindText(kind)) + "}");
}

// The sounds of a 27C400 image, or of bank 1..4 of a 27C160 image, written by the core's
// extractor into folder as KEY.wav (bank files in folder/bankN). Building them again gives
// back the image.
EMSCRIPTEN_KEEPALIVE const char* brevik_extract_image(const char* imagePath, const char* folder,
                                                      int bank) {
    ExtractOptions options;
    options.bank = bank;
    options.force = true;  // the folder is the page's own scratch space
    const Result<std::vector<ExtractedBank>> banks = ExtractImageFile(imagePath, folder, options);
    if (!banks) return ErrorReply(banks.error());
    const ExtractedBank& b = banks->front();
    std::string paths;
    std::string approximated;
    for (int i = 0; i < SlotCount; ++i) {
        paths += (i ? "," : "") + Quoted(b.soundPaths[static_cast<std::size_t>(i)]);
        approximated +=
            (i ? "," : "") + std::to_string(b.approximated[static_cast<std::size_t>(i)]);
    }
    return Reply("{\"ok\":true,\"paths\":[" + paths + "],\"approximated\":[" + approximated +
                 "],\"foreignHeaderWords\":" + std::to_string(b.foreignHeaderWords) + "}");
}

// Joins four 27C400 images (one a line) into a 27C160 image, with the desktop dialog's checks:
// all four banks named, each exactly 524,288 bytes.
EMSCRIPTEN_KEEPALIVE const char* brevik_join_images(const char* outputPath, const char* bankLines) {
    const std::vector<std::string> lines = SplitLines(bankLines, kVastbankBanks);
    BankPaths banks;
    for (std::size_t bank = 0; bank < banks.size(); ++bank) {
        banks[bank] = lines[bank];
        const std::string& path = banks[bank];
        if (path.empty()) {
            return ErrorReply("All four 27C400 BIN files must be specified. Duplicates are OK.");
        }
        if (FileSizeOf(path) != ImageBytes) {
            return ErrorReply(path + ": file length should be 512k (524,288 bytes).");
        }
    }
    const Status joined = BuildVastbankImage(outputPath, banks, nullptr);
    if (!joined) return ErrorReply(joined.error());
    return Reply("{\"ok\":true}");
}

}  // extern "C"

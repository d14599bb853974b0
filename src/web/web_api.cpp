// The entry points the web page calls. The page hands the core the bytes of its sounds and
// images straight from the browser's typed arrays, and takes back the bytes the core makes;
// everything that decides a byte of an image is the core's, exactly as brevik-cli and the
// desktop program run it. Texts come back as JSON in one buffer, bytes in another; both stay
// valid until the next call.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/balance.h"
#include "core/audio/loudness.h"
#include "core/audio/prepare_shape.h"
#include "core/audio/sample_encoding.h"
#include "core/audio/sound_check.h"
#include "core/audio/sound_duration.h"
#include "core/audio/sound_prepare.h"
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/image_extract.h"
#include "core/eprom/image_info.h"
#include "core/eprom/kit_pattern.h"
#include "core/eprom/kit_render.h"
#include "core/eprom/slot_analysis.h"
#include "core/eprom/slot_sound.h"
#include "core/eprom/slot_table.h"
#include "core/eprom/vastbank.h"
#include "core/io/byte_source.h"

namespace {

using namespace brevik;

std::string g_reply;
std::vector<std::uint8_t> g_bytes;  // the bytes the last call made, read by the page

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

// Bytes the page handed over, as a source named after the user's file.
MemorySource Bytes(const std::uint8_t* bytes, std::uint32_t size, std::string_view name) {
    return MemorySource(std::span<const std::uint8_t>(bytes, size), std::string(name));
}

// A text the page passed, never null.
std::string_view Text(const char* text) {
    return text ? text : "";
}

const char* BytesReply(std::vector<std::uint8_t> bytes, const std::string& json = "") {
    g_bytes = std::move(bytes);
    return Reply("{\"ok\":true" + json + "}");
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// A figure for JSON: null for one that is no number or stands for none (a silent sound's
// loudness), else in full: JSON.parse gives back the same double.
std::string Number(double value) {
    if (!std::isfinite(value) || IsSilentLoudness(value)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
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

// A core message that continues a sentence ("the number of bars is ..."), as one of its own.
std::string Sentence(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() -= 'a' - 'A';
    return text + ".";
}

// The start of a file of `wholeSize` bytes: all the page keeps of a sound that goes into its
// slot byte for byte is its header and what the slot holds. The bytes it did not keep lie past
// the slot's end and are never played; read as zeros, they tell the builder that the sound goes
// on past its slot and how long it is, as brevik-cli learns both from the whole file.
class FileStartSource final : public ByteSource {
  public:
    FileStartSource(std::span<const std::uint8_t> bytes, std::uint64_t wholeSize, std::string name)
        : bytes_(bytes),
          wholeSize_(std::max<std::uint64_t>(wholeSize, bytes.size())),
          name_(std::move(name)) {}
    const std::string& Name() const override { return name_; }
    const std::string& Path() const override { return noPath_; }
    bool SizeKnown() const override { return true; }
    std::uint64_t Size() const override { return wholeSize_; }
    Result<std::size_t> Read(std::uint8_t* to, std::size_t n) override {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(n, wholeSize_ - at_));
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = at_ + i < bytes_.size() ? bytes_[static_cast<std::size_t>(at_ + i)] : 0;
        }
        at_ += count;
        return count;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t wholeSize_;
    std::string name_;
    std::string noPath_;
    std::uint64_t at_ = 0;
};

// A slot's sound as the page passed it: `size` bytes, the start of a file of `wholeSize`
// bytes. Only a start that holds the header and all the slot takes stands for a longer file:
// the bytes made up past it can never reach the slot's range.
std::unique_ptr<ByteSource> SlotSource(int slot, const std::uint8_t* bytes, std::uint32_t size,
                                       double wholeSize, std::string_view name) {
    const std::span<const std::uint8_t> held(bytes, size);
    if (std::isfinite(wholeSize) && wholeSize > size &&
        size >= kWavHeaderBytes + SlotTable[static_cast<std::size_t>(slot)].CapacityBytes) {
        return std::make_unique<FileStartSource>(held, static_cast<std::uint64_t>(wholeSize),
                                                 std::string(name));
    }
    return std::make_unique<MemorySource>(held, std::string(name));
}

// The encoding a name the page passed stands for (kEncodingNames).
std::optional<SampleEncoding> EncodingOfPage(const char* name) {
    return EncodingNamed(Text(name));
}

std::string EncodingError(const char* name) {
    std::string names;
    for (std::string_view n : kEncodingNames) names += (names.empty() ? "" : " or ") + Quoted(n);
    return "There is no encoding " + Quoted(Text(name)) + ": it is " + names + ".";
}

// The 24 slot sounds the page passed (sounds[i] and sizes[i] the bytes of slot i's WAV file, a
// null pointer an empty slot; wholeSizes[i] the size of the file they start, see SlotSource),
// built with `encoding` into the image the machine will play.
struct BuiltImage {
    std::vector<std::uint8_t> bytes;
    std::string failed;  // the slots whose sound could not be read, as a JSON list
    std::string cuts;    // the slots whose sound is longer than the slot, as a JSON list of
                         // {"slot":i,"text":SlotCutText} in image order
};

BuiltImage BuildFromPage(const std::uint8_t* const* sounds, const std::uint32_t* sizes,
                         const double* wholeSizes, SampleEncoding encoding) {
    std::vector<std::unique_ptr<ByteSource>> sources;
    SlotSources slots{};
    for (int i = 0; i < SlotCount; ++i) {
        if (!sounds[i]) continue;
        sources.push_back(
            SlotSource(i, sounds[i], sizes[i], wholeSizes ? wholeSizes[i] : 0, SlotTable[i].Key));
        slots[i] = sources.back().get();
    }
    BuiltImage built;
    ImageBuildOptions options;
    options.encode.encoding = encoding;
    options.onCut = [&](int slot, const SlotSound& sound) {
        if (!built.cuts.empty()) built.cuts += ',';
        built.cuts += "{\"slot\":" + std::to_string(slot) +
                      ",\"text\":" + Quoted(SlotCutText(slot, sound)) + "}";
    };
    built.bytes = BuildImageBytes(
        slots,
        [&](int slot, const std::string&) {
            if (!built.failed.empty()) built.failed += ',';
            built.failed += std::to_string(slot);
        },
        options);
    built.failed = "[" + built.failed + "]";
    built.cuts = "[" + built.cuts + "]";
    return built;
}

}  // namespace

extern "C" {

// The bytes the last call made, and how many.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brevik_bytes() {
    return g_bytes.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t brevik_bytes_size() {
    return static_cast<std::uint32_t>(g_bytes.size());
}
// Lets the page drop a large result once it has copied it.
EMSCRIPTEN_KEEPALIVE void brevik_bytes_release() {
    std::vector<std::uint8_t>().swap(g_bytes);
}

// The slot table in screen order, for the page's rows, and the limits the page must keep:
// the lowest normalise level, the longest sound it prepares (in samples at 31250 Hz), and the
// tempo and bar ranges of the kit's rendering (the same as the desktop program's and
// brevik-cli's).
EMSCRIPTEN_KEEPALIVE const char* brevik_slot_table() {
    std::string json =
        "{\"lowestNormalizeDbfs\":" + std::to_string(static_cast<int>(kLowestNormalizeDbfs)) +
        ",\"maxPitchSemitones\":" + std::to_string(static_cast<int>(kMaxPitchSemitones)) +
        ",\"maxPreparedSamples\":" + std::to_string(kMaxPreparedSamples) +
        ",\"lowestBalanceTarget\":" + std::to_string(static_cast<int>(kLowestBalanceTarget)) +
        ",\"silenceFloorLufs\":" + std::to_string(static_cast<int>(kSilenceFloorLufs)) +
        ",\"balancePeakDbfs\":" + Number(kBalancePeakDbfs) +
        ",\"maxBalanceLimitDb\":" + Number(kMaxBalanceLimitDb) +
        ",\"kit\":{\"defaultTempo\":" + std::to_string(kDefaultTempo) +
        ",\"lowestTempo\":" + std::to_string(kLowestTempo) +
        ",\"highestTempo\":" + std::to_string(kHighestTempo) +
        ",\"defaultBars\":" + std::to_string(kDefaultBars) +
        ",\"mostBars\":" + std::to_string(kMostBars) +
        ",\"mostRenderedSteps\":" + std::to_string(kMostRenderedSteps) +
        ",\"rockBeat\":" + Quoted(kRockBeat) + "}";
    json += ",\"encodings\":[";
    for (std::string_view name : kEncodingNames) {
        json += (name == kEncodingNames[0] ? "" : ",") + Quoted(name);
    }
    json += "],\"defaultEncoding\":" + Quoted(EncodingName(kDefaultEncoding)) + ",\"slots\":[";
    bool first = true;
    for (const SoundSlot& s : SlotTable) {
        if (!first) json += ',';
        first = false;
        json += "{\"key\":" + Quoted(s.Key) + ",\"caption\":" + Quoted(s.Caption) +
                ",\"panel\":" + std::to_string(s.Panel) + ",\"row\":" + std::to_string(s.Row) +
                ",\"capacityLabel\":" + Quoted(s.CapacityLabel) +
                ",\"capacityBytes\":" + std::to_string(s.CapacityBytes) + "}";
    }
    return Reply(json + "]}");
}

// Builds a 27C400 image with the encoding named (kEncodingNames) from the 24 sounds in screen
// order: sounds[i] and sizes[i] are the bytes of slot i's WAV file, a null pointer an empty
// slot, and wholeSizes[i] the size of the file they are the start of (see SlotSource). The
// image is in the byte buffer; {"ok":true,"failed":[slot...],"cuts":[{"slot":i,"text":...}]}
// names the slots whose sound could not be read (silent) and those cut at the slot's end, in
// the words of brevik-cli build.
EMSCRIPTEN_KEEPALIVE const char* brevik_build_image(const std::uint8_t* const* sounds,
                                                    const std::uint32_t* sizes,
                                                    const double* wholeSizes,
                                                    const char* encodingName) {
    const std::optional<SampleEncoding> encoding = EncodingOfPage(encodingName);
    if (!encoding) return ErrorReply(EncodingError(encodingName));
    BuiltImage image = BuildFromPage(sounds, sizes, wholeSizes, *encoding);
    return BytesReply(std::move(image.bytes),
                      ",\"failed\":" + image.failed + ",\"cuts\":" + image.cuts);
}

// True for a sound that goes into the slot byte for byte, as brevik-cli build takes it (the
// slot's marks tell when it is cut off or carries metadata); anything else the page prepares
// first.
EMSCRIPTEN_KEEPALIVE int brevik_is_slot_sound(int slot, const std::uint8_t* bytes,
                                              std::uint32_t size, const char* name) {
    if (!ValidSlot(slot)) return 0;
    MemorySource sound = Bytes(bytes, size, Text(name));
    return IsPlayableAsIs(CheckSoundHeader(sound, SlotTable[slot].CapacityBytes)) ? 1 : 0;
}

// What the slot will hold, encoded with the encoding named: fill, peak as the machine plays it
// (silent or not), and the marks of what will sound wrong (their words in "marks", the same
// marks' codes, ReportMarkName, in "markCodes"), with the sound check's notes. The
// bytes are the start of a file of wholeSize bytes (see SlotSource).
EMSCRIPTEN_KEEPALIVE const char* brevik_analyze_slot(int slot, const std::uint8_t* bytes,
                                                     std::uint32_t size, double wholeSize,
                                                     const char* name, const char* encodingName) {
    if (!ValidSlot(slot)) return ErrorReply("no slot " + std::to_string(slot));
    const std::optional<SampleEncoding> encoding = EncodingOfPage(encodingName);
    if (!encoding) return ErrorReply(EncodingError(encodingName));
    const SoundSlot& s = SlotTable[slot];
    const std::unique_ptr<ByteSource> sound = SlotSource(slot, bytes, size, wholeSize, Text(name));
    const SlotReport r = AnalyzeSlot(s, *sound, *encoding);
    std::string marks;
    std::string markCodes;
    for (ReportMark mark : ReportMarkCodes(r)) {
        marks += (marks.empty() ? "" : ",") + Quoted(ReportMarkText(mark));
        markCodes += (markCodes.empty() ? "" : ",") + Quoted(ReportMarkName(mark));
    }
    MemorySource header = Bytes(bytes, size, Text(name));
    std::string notes;
    for (SoundNote note : CheckSoundHeader(header, s.CapacityBytes).notes) {
        notes += (notes.empty() ? "" : ",") + Quoted(SoundNoteText(note));
    }
    return Reply("{\"ok\":true,\"usedPercent\":" + std::to_string(r.usedPercent) +
                 ",\"samplesTaken\":" + std::to_string(r.samplesTaken) + ",\"peakDbfs\":" +
                 std::to_string(r.peakDbfs) + ",\"silent\":" + Bool(IsSilentPeak(r.peakDbfs)) +
                 ",\"tooLong\":" + Bool(r.tooLong) + ",\"clipping\":" + Bool(r.clipping) +
                 ",\"missing\":" + Bool(r.missing) + ",\"marks\":[" + marks + "],\"markCodes\":[" +
                 markCodes + "],\"notes\":[" + notes + "]}");
}

// What the machine plays for the slot (cut to its range, encoded with the encoding named and
// decoded back), as the bytes of a 31250 Hz WAV file.
EMSCRIPTEN_KEEPALIVE const char* brevik_heard(int slot, const std::uint8_t* bytes,
                                              std::uint32_t size, const char* name,
                                              const char* encodingName) {
    if (!ValidSlot(slot)) return ErrorReply("no slot " + std::to_string(slot));
    const std::optional<SampleEncoding> encoding = EncodingOfPage(encodingName);
    if (!encoding) return ErrorReply(EncodingError(encodingName));
    MemorySource sound = Bytes(bytes, size, Text(name));
    const SlotReport report = AnalyzeSlot(SlotTable[slot], sound, *encoding);
    return BytesReply(MonoWavBytes(kSlotSampleRate, report.heard));
}

// A sound the browser has decoded, mixed to mono and resampled to 31250 Hz (count floats,
// full scale 1.0), prepared with the desktop program's options; the slot sound's bytes are in
// the byte buffer. fitSlot is the slot to fit, or -1 to keep the whole sound; normalize != 0
// sets the peak to normalizeDbfs, which must be a level the desktop program accepts.
EMSCRIPTEN_KEEPALIVE const char* brevik_prepare(const float* mono, std::uint32_t count,
                                                int normalize, double normalizeDbfs, int fitSlot) {
    PrepareOptions options;
    if (normalize != 0) {
        if (!IsNormalizeLevel(normalizeDbfs)) {
            return ErrorReply("Normalise needs a peak level from " +
                              std::to_string(static_cast<int>(kLowestNormalizeDbfs)) +
                              " to 0 dBFS, such as -1.");
        }
        options.normalizeDbfs = normalizeDbfs;
    }
    if (ValidSlot(fitSlot)) options.fitBytes = SlotTable[fitSlot].CapacityBytes;
    const std::vector<std::int16_t> samples =
        ShapePreparedSamples(std::vector<float>(mono, mono + count), options);
    return BytesReply(MonoWavBytes(kSlotSampleRate, samples),
                      ",\"samples\":" + std::to_string(samples.size()));
}

// How a pitch change in semitones plays: {"ok":true,"factor":F}, F how many times faster the
// sound plays (its length divided by F). The page decodes the sound at 31250 / F Hz, so the
// browser's resampler makes the pitch and the 31250 Hz of the machine in one pass. A change
// the desktop program and brevik-cli would refuse is refused here too.
EMSCRIPTEN_KEEPALIVE const char* brevik_pitch(double semitones) {
    if (!IsPitchSemitones(semitones)) {
        return ErrorReply("Pitch is a change of -" +
                          std::to_string(static_cast<int>(kMaxPitchSemitones)) + " to +" +
                          std::to_string(static_cast<int>(kMaxPitchSemitones)) +
                          " semitones, such as 12 or -7.5.");
    }
    return Reply("{\"ok\":true,\"factor\":" + Number(PitchFactor(semitones)) + "}");
}

// How long a sound file plays, judged from the windows of it the page has read (count of them:
// their bytes, where each starts and its size) before anything is decoded:
// {"ok":true,"kind":"known","format":"Ogg Opus","seconds":s}, {"ok":true,"kind":"unknown"},
// or {"ok":true,"kind":"needs","at":n,"bytes":n}: read those bytes too and ask again.
EMSCRIPTEN_KEEPALIVE const char* brevik_sound_duration(const std::uint8_t* const* windows,
                                                       const double* ats,
                                                       const std::uint32_t* sizes,
                                                       std::uint32_t count, double fileSize) {
    std::vector<FileWindow> spans;
    for (std::uint32_t i = 0; i < count; ++i) {
        spans.push_back({static_cast<std::uint64_t>(ats[i]), {windows[i], sizes[i]}});
    }
    const SoundDuration d = JudgeSoundDuration(spans, static_cast<std::uint64_t>(fileSize));
    switch (d.kind) {
        case SoundDuration::Kind::known:
            return Reply("{\"ok\":true,\"kind\":\"known\",\"format\":" + Quoted(d.format) +
                         ",\"seconds\":" + Number(d.seconds) + "}");
        case SoundDuration::Kind::needs:
            return Reply(
                "{\"ok\":true,\"kind\":\"needs\",\"at\":" + Number(static_cast<double>(d.needAt)) +
                ",\"bytes\":" + Number(static_cast<double>(kDurationReadBytes)) + "}");
        case SoundDuration::Kind::unknown:
            break;
    }
    return Reply("{\"ok\":true,\"kind\":\"unknown\"}");
}

// True for a file in exactly the form a prepared sound has (see PreparedFormSamples): the kit
// balance takes its samples as they are; any other sound the page prepares first.
EMSCRIPTEN_KEEPALIVE int brevik_is_prepared_form(const std::uint8_t* bytes, std::uint32_t size) {
    return PreparedFormSamples(std::span<const std::uint8_t>(bytes, size)) ? 1 : 0;
}

// The 24 slot sounds (as brevik_build_image takes them, each in the prepared form) made
// equally loud, as brevik-cli balance makes them: to targetLufs when hasTarget != 0, else to
// the highest loudness every sound can reach, with peaks limited by up to limitDb. The byte
// buffer holds the balanced sounds' WAV files one after another in slot order;
// {"ok":true,"targetLufs":...,"sounds":n,"reached":n,"lowest":LUFS,"highest":LUFS,
// "spread":LU,"slots":[{"slot":i,"size":bytes,"before":LUFS,"gainDb":dB,"after":LUFS,
// "limitingDb":dB,"limited":bool}...]} for the slots with a sound, a silent sound's loudness
// null; sounds, reached, lowest, highest and spread are over the sounds that are not silent
// (the spread as the figures shown to tenths give it).
EMSCRIPTEN_KEEPALIVE const char* brevik_balance(const std::uint8_t* const* sounds,
                                                const std::uint32_t* sizes, int hasTarget,
                                                double targetLufs, double limitDb) {
    if (!IsBalanceLimit(limitDb)) {
        return ErrorReply("The peak limiting is 0 to " +
                          std::to_string(static_cast<int>(kMaxBalanceLimitDb)) + " dB, such as 6.");
    }
    std::optional<double> target;
    if (hasTarget != 0) {
        if (!IsBalanceTarget(targetLufs)) {
            return ErrorReply("The loudness target is " +
                              std::to_string(static_cast<int>(kLowestBalanceTarget)) +
                              " to 0 LUFS, such as -16.");
        }
        target = targetLufs;
    }
    std::vector<int> slots;
    std::vector<std::vector<std::int16_t>> samples;
    std::vector<std::size_t> heard;  // what each slot holds, which is what the machine plays
    for (int i = 0; i < SlotCount; ++i) {
        if (!sounds[i]) continue;
        std::optional<std::vector<std::int16_t>> prepared =
            PreparedFormSamples(std::span<const std::uint8_t>(sounds[i], sizes[i]));
        if (!prepared) {
            return ErrorReply(std::string(SlotTable[i].Caption) +
                              ": the sound must be prepared first (31250 Hz mono 16-bit with a "
                              "plain header).");
        }
        slots.push_back(i);
        samples.push_back(std::move(*prepared));
        heard.push_back(SlotTable[i].CapacityBytes / 2);
    }
    Result<KitBalance> kit = BalanceSounds(samples, target, heard, limitDb);
    if (!kit) return ErrorReply(Sentence(kit.error()));
    std::vector<std::uint8_t> files;
    std::string json;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        const BalancedSound& sound = kit->sounds[n];
        const std::vector<std::uint8_t> wav = MonoWavBytes(kSlotSampleRate, sound.samples);
        files.insert(files.end(), wav.begin(), wav.end());
        json +=
            std::string(n ? "," : "") + "{\"slot\":" + std::to_string(slots[n]) +
            ",\"size\":" + std::to_string(wav.size()) +
            ",\"before\":" + Number(sound.loudnessBefore) + ",\"gainDb\":" + Number(sound.gainDb) +
            ",\"after\":" + Number(sound.loudnessAfter) +
            ",\"limitingDb\":" + Number(sound.limitingDb) +
            ",\"limited\":" + Bool(sound.limitedByPeak) + ",\"silent\":" + Bool(sound.silent) + "}";
    }
    const BalanceSummary& summary = kit->summary;
    return BytesReply(std::move(files), ",\"targetLufs\":" + Number(kit->targetLufs) +
                                            ",\"sounds\":" + std::to_string(summary.sounds) +
                                            ",\"reached\":" + std::to_string(summary.reached) +
                                            ",\"lowest\":" + Number(summary.lowestLufs) +
                                            ",\"highest\":" + Number(summary.highestLufs) +
                                            ",\"spread\":" + Number(summary.ShownSpreadLu()) +
                                            ",\"slots\":[" + json + "]");
}

// What a file is: {"kind":"27C400"|"27C160"|"wav"|"other","text":"27C400 image"...}. The
// page goes by the kind and shows the text.
EMSCRIPTEN_KEEPALIVE const char* brevik_judge_image(const std::uint8_t* bytes, std::uint32_t size) {
    const ImageFileKind kind = JudgeImageFile(
        size, std::span<const std::uint8_t>(bytes, std::min<std::uint32_t>(size, 12)));
    const char* code = kind == ImageFileKind::Image27C400   ? "27C400"
                       : kind == ImageFileKind::Image27C160 ? "27C160"
                       : kind == ImageFileKind::Wav         ? "wav"
                                                            : "other";
    return Reply("{\"ok\":true,\"kind\":\"" + std::string(code) +
                 "\",\"text\":" + Quoted(ImageFileKindText(kind)) + "}");
}

// The sounds of a 27C400 image, or of bank 1..4 of a 27C160 image, as the core's extractor
// makes them: the byte buffer holds the WAV files of the slots that hold a sound one after
// another, "sizes" gives each slot's length (0 for a silent slot), "encoding" the encoding
// (kEncodingNames) that builds them back into the image, "notes" what a rebuilt image will not
// have, each with its code (ImageNoteCodeName) and the text brevik-cli extract gives it.
EMSCRIPTEN_KEEPALIVE const char* brevik_extract_image(const std::uint8_t* bytes, std::uint32_t size,
                                                      const char* name, int bank) {
    MemorySource source = Bytes(bytes, size, Text(name));
    const Result<std::vector<std::uint8_t>> image = ReadEpromImage(source);
    if (!image) return ErrorReply(image.error());
    const Result<std::span<const std::uint8_t>> chosen =
        ImageBank(*image, bank, std::string(Text(name)));
    if (!chosen) return ErrorReply(chosen.error());
    const ExtractedImage extracted = ExtractImage(*chosen);
    std::vector<std::uint8_t> files;
    std::string sizes;
    std::string approximated;
    std::array<std::uint32_t, SlotCount> approximatedWords{};
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const ExtractedSlot& slot = extracted.slots[i];
        std::size_t length = 0;
        if (!slot.samples.empty()) {
            const std::vector<std::uint8_t> wav = MonoWavBytes(kSlotSampleRate, slot.samples);
            files.insert(files.end(), wav.begin(), wav.end());
            length = wav.size();
        }
        sizes += (i ? "," : "") + std::to_string(length);
        approximated += (i ? "," : "") + std::to_string(slot.approximated);
        approximatedWords[i] = slot.approximated;
    }
    // The same notes as data: a code, the slot (null for the header), the count and the text.
    std::string notes;
    for (const ImageNote& note : ImageNotes(approximatedWords, extracted.foreignHeaderWords)) {
        notes += std::string(notes.empty() ? "" : ",") +
                 "{\"code\":" + Quoted(ImageNoteCodeName(note.code)) +
                 ",\"slot\":" + (note.slot < 0 ? std::string("null") : std::to_string(note.slot)) +
                 ",\"words\":" + std::to_string(note.words) +
                 ",\"text\":" + Quoted(ImageNoteText(note, ImageNoteForm::Line)) + "}";
    }
    return BytesReply(
        std::move(files),
        ",\"sizes\":[" + sizes + "],\"approximated\":[" + approximated +
            "],\"foreignHeaderWords\":" + std::to_string(extracted.foreignHeaderWords) +
            ",\"encoding\":" + Quoted(EncodingName(extracted.encoding)) + ",\"notes\":[" + notes +
            "]");
}

// Joins four 27C400 images into a 27C160 image (in the byte buffer), with the desktop dialog's
// checks: each exactly 524,288 bytes. Messages name the files by the names given.
EMSCRIPTEN_KEEPALIVE const char* brevik_join_images(const std::uint8_t* const* banks,
                                                    const std::uint32_t* sizes,
                                                    const char* nameLines) {
    const std::vector<std::string> names = SplitLines(nameLines, kVastbankBanks);
    std::vector<MemorySource> sources;
    std::array<ByteSource*, kVastbankBanks> bankSources{};
    sources.reserve(kVastbankBanks);
    for (std::size_t bank = 0; bank < kVastbankBanks; ++bank) {
        if (!banks[bank]) {
            return ErrorReply(kAllFourBanksText);
        }
        if (sizes[bank] != ImageBytes) {
            return ErrorReply(names[bank] + ": " + kBankLengthText);
        }
        sources.push_back(Bytes(banks[bank], sizes[bank], names[bank]));
        bankSources[bank] = &sources.back();
    }
    Result<std::vector<std::uint8_t>> joined = JoinBanks(bankSources);
    if (!joined) return ErrorReply(joined.error());
    return BytesReply(std::move(*joined));
}

// A pattern text as the core reads it: {"ok":true,"tempo":120 or null,"length":16,
// "lines":[{"slot":0,"steps":"x...x..."}...]} in the order the lines stand; a text the
// renderer would refuse is an error naming the line.
EMSCRIPTEN_KEEPALIVE const char* brevik_read_pattern(const char* text) {
    const Result<KitPattern> pattern = ParseKitPattern(Text(text));
    if (!pattern) return ErrorReply(pattern.error());
    std::string lines;
    for (const PatternLine& line : pattern->lines) {
        std::string steps;
        for (bool hit : line.steps) steps += hit ? 'x' : '.';
        lines += (lines.empty() ? "" : ",") + std::string("{\"slot\":") +
                 std::to_string(line.slot) + ",\"steps\":\"" + steps + "\"}";
    }
    return Reply("{\"ok\":true,\"tempo\":" +
                 (pattern->tempo ? std::to_string(*pattern->tempo) : std::string("null")) +
                 ",\"length\":" + std::to_string(pattern->Length()) + ",\"lines\":[" + lines +
                 "]}");
}

// The kit playing a pattern, as brevik-cli render plays it: the image built with the encoding
// named from the 24 slot sounds (as brevik_build_image takes them, each whole), each slot's
// sound decoded from it, the pattern
// text played `bars` times at `tempo` BPM (0: the pattern's own tempo line, else 120). The
// byte buffer holds the 31250 Hz WAV file; {"ok":true,"samples":...,"clipped":...,
// "dropped":...,"tempo":...,"failed":[slot...]}. A wrong pattern is an error naming its line; a
// tempo or bar count out of range one naming the range.
EMSCRIPTEN_KEEPALIVE const char* brevik_render(const std::uint8_t* const* sounds,
                                               const std::uint32_t* sizes, const char* patternText,
                                               int tempo, int bars, const char* encodingName) {
    const std::optional<SampleEncoding> encoding = EncodingOfPage(encodingName);
    if (!encoding) return ErrorReply(EncodingError(encodingName));
    const Result<KitPattern> pattern = ParseKitPattern(Text(patternText));
    if (!pattern) return ErrorReply("The pattern, " + pattern.error());
    const int bpm = tempo != 0 ? tempo : pattern->tempo.value_or(kDefaultTempo);
    BuiltImage image = BuildFromPage(sounds, sizes, nullptr, *encoding);
    const Result<KitRender> render = RenderKit(KitSoundsOfImage(image.bytes), *pattern, bpm, bars);
    if (!render) return ErrorReply(Sentence(render.error()));
    return BytesReply(MonoWavBytes(kSlotSampleRate, render->samples),
                      ",\"samples\":" + std::to_string(render->samples.size()) +
                          ",\"clipped\":" + std::to_string(render->clipped) +
                          ",\"dropped\":" + std::to_string(render->dropped) +
                          ",\"tempo\":" + std::to_string(bpm) + ",\"failed\":" + image.failed);
}

}  // extern "C"

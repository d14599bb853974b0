#include "core/audio/sound_prepare.h"

#include <algorithm>
#include <cmath>

#include "core/audio/sound_libraries.h"
#include "core/audio/wav_header.h"
#include "core/io/atomic_file.h"
#include "core/io/file_system.h"
#include "core/io/path_text.h"

namespace brevik {

namespace {

// Feeds mono blocks through libsoxr (or straight through at 31250 Hz) into `out`. `rate` is
// the rate the samples are taken to have: a sound pitched up is read as if recorded faster.
class Resampler {
  public:
    Resampler(const SoundLibraries& lib, double rate, std::vector<float>& out)
        : lib_(lib), out_(out) {
        if (rate == kSlotSampleRate) return;
        soxr_io_spec_t io = lib.soxrIoSpec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t quality = lib.soxrQualitySpec(SOXR_HQ, 0);
        soxr_ = lib.soxrCreate(rate, kSlotSampleRate, 1, &error_, &io, &quality, nullptr);
        buffer_.resize(16384);
    }
    ~Resampler() {
        if (soxr_) lib_.soxrDelete(soxr_);
    }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    const char* error() const { return error_; }

    // A block of input; nullptr and 0 at the end, which flushes what the filter holds.
    // False when resampling failed (error() says why) or the output grew past `limit`
    // samples (tooLong()): a sound at a tiny sample rate could otherwise fill the memory from
    // a few bytes of input.
    bool Feed(const float* in, std::size_t count, std::size_t limit) {
        if (!soxr_) {
            if (in) out_.insert(out_.end(), in, in + count);
            tooLong_ = out_.size() > limit;
            return !tooLong_;
        }
        std::size_t done = 0;
        do {
            std::size_t used = 0, made = 0;
            error_ = lib_.soxrProcess(soxr_, in ? in + done : nullptr, in ? count - done : 0, &used,
                                      buffer_.data(), buffer_.size(), &made);
            if (error_) return false;
            out_.insert(out_.end(), buffer_.begin(),
                        buffer_.begin() + static_cast<std::ptrdiff_t>(made));
            if (out_.size() > limit) {
                tooLong_ = true;
                return false;
            }
            done += used;
            if (!in && made == 0) break;  // flushed
            if (in && done == count && made < buffer_.size()) break;
        } while (true);
        return true;
    }

    bool tooLong() const { return tooLong_; }

  private:
    const SoundLibraries& lib_;
    bool tooLong_ = false;
    std::vector<float>& out_;
    soxr_t soxr_ = nullptr;
    soxr_error_t error_ = nullptr;
    std::vector<float> buffer_;
};

std::string TooLongText(const std::string& path) {
    return "Could not prepare " + path + ": at 31250 Hz it would be longer than " +
           std::to_string(kMaxPreparedSamples / kSlotSampleRate) +
           " seconds, far too long for any slot";
}

// Why the resampler took no more: the sound grew too long, or libsoxr failed.
Status ResampleFailure(const Resampler& resampler, const std::string& path) {
    if (resampler.tooLong()) return Failure(TooLongText(path));
    return Failure("Could not resample " + TextForMessage(path) + ": " + resampler.error());
}

// The first `n` frames of `frames` as mono samples, the channels averaged: `frames` itself for
// one channel, else `mono`. Samples that are no numbers become silence and are counted first.
// Float files louder than full scale are kept as they are and clip only in the final
// conversion.
const float* MixToMono(std::vector<float>& frames, std::size_t n, std::size_t channels,
                       std::vector<float>& mono, std::uint64_t& nonFinite) {
    for (std::size_t i = 0; i < n * channels; ++i) {
        if (!std::isfinite(frames[i])) {
            frames[i] = 0;
            ++nonFinite;
        }
    }
    if (channels == 1) return frames.data();
    const float scale = 1.0f / static_cast<float>(channels);
    for (std::size_t f = 0; f < n; ++f) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += frames[f * channels + c];
        mono[f] = sum * scale;
    }
    return mono.data();
}

// Every frame of an open sound, mixed to mono, through the resampler. A read error is a
// failure, never the end of the sound.
Status ReadFrames(const SoundLibraries& lib, SNDFILE* file, const SF_INFO& info, double ratio,
                  const std::string& path, Resampler& resampler, std::uint64_t& nonFinite) {
    const auto channels = static_cast<std::size_t>(info.channels);
    constexpr sf_count_t kBlock = 8192;
    std::vector<float> frames(kBlock * channels);
    std::vector<float> mono(kBlock);
    sf_count_t got;
    // Fed in pieces whose output stays small, whatever the rate, so the limit is checked often.
    const std::size_t piece = std::max<std::size_t>(1, static_cast<std::size_t>(65536 / ratio));
    while ((got = lib.sfReadfFloat(file, frames.data(), kBlock)) > 0) {
        const auto n = static_cast<std::size_t>(got);
        const float* block = MixToMono(frames, n, channels, mono, nonFinite);
        for (std::size_t at = 0; at < n; at += piece) {
            if (!resampler.Feed(block + at, std::min(piece, n - at), kMaxPreparedSamples)) {
                return ResampleFailure(resampler, path);
            }
        }
    }
    // The reading stops at the end or at an error; an error is no shorter sound.
    if (got < 0 || lib.sfError(file) != SF_ERR_NO_ERROR) {
        return Failure("Could not read " + TextForMessage(path) + ": " + lib.sfStrerror(file));
    }
    return {};
}

}  // namespace

Status ReadMono31250(const SoundLibraries& lib, const std::string& path, std::vector<float>& out,
                     std::uint64_t& nonFinite, double pitchSemitones) {
    if (KindOf(path) == FileKind::Folder) {
        return Failure("Could not read " + TextForMessage(path) + ": it is a folder");
    }
    SF_INFO info{};
    SNDFILE* file = lib.sfOpen(path.c_str(), SFM_READ, &info);
    if (!file) {
        return Failure("Could not read " + TextForMessage(path) +
                       " as a sound: " + lib.sfStrerror(nullptr));
    }
    struct Closer {
        const SoundLibraries& lib;
        SNDFILE* file;
        ~Closer() { lib.sfClose(file); }
    } closer{lib, file};
    if (info.channels < 1 || info.samplerate < 1) {
        return Failure("Could not read " + TextForMessage(path) +
                       " as a sound: it holds no samples");
    }
    // Output samples per input frame. The length the header claims is checked, never
    // reserved: a header may lie.
    const double rate = info.samplerate * PitchFactor(pitchSemitones);
    const double ratio = kSlotSampleRate / rate;
    if (info.frames > 0 &&
        static_cast<double>(info.frames) * ratio > static_cast<double>(kMaxPreparedSamples)) {
        return Failure(TooLongText(path));
    }
    Resampler resampler(lib, rate, out);
    if (resampler.error()) {
        return Failure("Could not resample " + TextForMessage(path) + ": " + resampler.error());
    }
    if (Status read = ReadFrames(lib, file, info, ratio, path, resampler, nonFinite); !read) {
        return read;
    }
    if (!resampler.Feed(nullptr, 0, kMaxPreparedSamples)) return ResampleFailure(resampler, path);
    return {};
}

namespace {

// What libsndfile's header reading says of a regular file; nothing when it cannot be read as a
// sound (or this build cannot read sounds).
std::optional<SF_INFO> SoundHeaderInfo(const SoundLibraries*& lib, const std::string& path) {
    Result<const SoundLibraries*> loaded = LoadSoundLibraries();
    if (!loaded || KindOf(path) != FileKind::Regular) return std::nullopt;
    lib = *loaded;
    SF_INFO info{};
    SNDFILE* file = lib->sfOpen(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    lib->sfClose(file);
    return info;
}

}  // namespace

std::optional<double> SoundSeconds(const std::string& path) {
    const SoundLibraries* lib = nullptr;
    const std::optional<SF_INFO> info = SoundHeaderInfo(lib, path);
    if (!info || info->samplerate < 1 || info->frames < 0) return std::nullopt;
    return static_cast<double>(info->frames) / info->samplerate;
}

std::optional<std::string> SoundFormatText(const std::string& path) {
    const SoundLibraries* lib = nullptr;
    const std::optional<SF_INFO> header = SoundHeaderInfo(lib, path);
    if (!header || header->samplerate < 1 || header->channels < 1) return std::nullopt;
    const SF_INFO& info = *header;
    // libsndfile's own name of the container, up to its explanation: "FLAC (Free Lossless
    // Audio Codec)" is FLAC.
    SF_FORMAT_INFO format{};
    format.format = info.format & SF_FORMAT_TYPEMASK;
    std::string name = "sound";
    if (lib->sfCommand(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) == 0 &&
        format.name != nullptr) {
        const std::string full = format.name;
        name = full.substr(0, full.find(" (")) + " sound";
    }
    const std::string channels = info.channels == 1   ? "mono"
                                 : info.channels == 2 ? "stereo"
                                                      : std::to_string(info.channels) + " channels";
    return name + ", " + std::to_string(info.samplerate) + " Hz " + channels;
}

std::string PreparedName(const std::string& sourcePath, std::string_view slotKey) {
    std::string base = FileNamePart(ReplaceExtension(sourcePath, ""));
    if (!slotKey.empty()) base += "_" + std::string(slotKey);
    return base + "_31250.wav";
}

Result<std::vector<std::int16_t>> PrepareSamples(const std::string& inputPath,
                                                 const PrepareOptions& options,
                                                 PrepareReport* report) {
    Result<const SoundLibraries*> lib = LoadSoundLibraries();
    if (!lib) return lib.status();
    std::vector<float> mono;
    std::uint64_t nonFinite = 0;
    if (!IsPitchSemitones(options.pitchSemitones)) {
        return Failure("Could not prepare " + TextForMessage(inputPath) +
                       ": a pitch change is -24 to +24 semitones");
    }
    if (Status read = ReadMono31250(**lib, inputPath, mono, nonFinite, options.pitchSemitones);
        !read) {
        return read;
    }
    ShapeReport shaped;
    std::vector<std::int16_t> samples = ShapePreparedSamples(std::move(mono), options, &shaped);
    if (report) *report = {nonFinite, shaped};
    return samples;
}

// Reading stops at kMaxPreparedSamples and shaping never lengthens a sound, so a prepared
// sound always fits a WAV header's size fields.
static_assert(kMaxPreparedSamples * 2 <= kMaxWavDataBytes);

Status PrepareSound(const std::string& inputPath, const std::string& outputPath,
                    const PrepareOptions& options, PrepareReport* report) {
    // Refused before the source is read; the writer checks the same again.
    if (Status own = TargetIsNoInput(outputPath, {inputPath}); !own) return own;
    Result<std::vector<std::int16_t>> samples = PrepareSamples(inputPath, options, report);
    if (!samples) return samples.status();
    return WriteMonoWav(outputPath, {inputPath}, kSlotSampleRate, *samples);
}

}  // namespace brevik

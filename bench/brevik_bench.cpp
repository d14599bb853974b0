// Timings of the work an image build does: the encoder over a whole image's worth of
// samples, one complete build of 24 full slots from WAV files on disk, and the whole
// brevik-cli build against the least any program can do for the same durable image.
#include <benchmark/benchmark.h>

#ifndef _WIN32
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>

#include <fcntl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/audio/sample_code.h"
#ifdef BREVIK_HAS_PREPARE
#include "core/audio/sound_prepare.h"
#endif
#include "core/audio/wav_header.h"
#include "core/eprom/image_builder.h"
#include "core/eprom/slot_table.h"

namespace {

using namespace brevik;

void EncodeImageOfSamples(benchmark::State& state) {
    std::vector<std::int16_t> pcm(ImageWords);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>((i * 7919) & 0xFFFF);
    }
    std::vector<std::uint16_t> codes(pcm.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pcm.size(); ++i) codes[i] = OffsetToCode(PcmToOffset(pcm[i]));
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pcm.size()));
}
BENCHMARK(EncodeImageOfSamples);

// The same samples as a slot holds them, low byte first, encoded in place by the block
// encoder the image builder uses.
void EncodeImageInPlace(benchmark::State& state) {
    std::vector<std::uint8_t> pcm(ImageBytes);
    for (std::size_t i = 0; i < ImageWords; ++i) {
        const auto word = static_cast<std::uint16_t>((i * 7919) & 0xFFFF);
        pcm[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    std::vector<std::uint8_t> block(pcm.size());
    for (auto _ : state) {
        std::copy(pcm.begin(), pcm.end(), block.begin());
        benchmark::DoNotOptimize(EncodeSamplesInPlace(block.data(), ImageWords));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ImageWords));
}
BENCHMARK(EncodeImageInPlace);

// 24 WAV files, each exactly filling its slot.
struct FullKit {
    std::filesystem::path dir;
    SlotTexts texts;
    FullKit() {
        dir = std::filesystem::temp_directory_path() / "brevik-bench-kit";
        std::filesystem::create_directories(dir);
        for (int i = 0; i < SlotCount; ++i) {
            const SoundSlot& s = SlotTable[i];
            std::string path = (dir / (std::string(s.Key) + ".wav")).string();
            std::FILE* f = std::fopen(path.c_str(), "wb");
            auto header = WavHeader44(kSlotSampleRate, s.CapacityBytes);
            std::fwrite(header.data(), 1, header.size(), f);
            for (std::uint32_t k = 0; k < s.CapacityBytes / 2; ++k) {
                std::int16_t v = static_cast<std::int16_t>((k * 131) & 0x7FFF) - 16384;
                std::fputc(v & 0xFF, f);
                std::fputc((v >> 8) & 0xFF, f);
            }
            std::fclose(f);
            texts[i] = path;
        }
    }
    ~FullKit() { std::filesystem::remove_all(dir); }
};

void BuildFullImage(benchmark::State& state) {
    FullKit kit;
    std::string out = (kit.dir / "image.bin").string();
    for (auto _ : state) {
        if (!BuildEpromImage(out, kit.texts, "", nullptr)) state.SkipWithError("build failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ImageBytes));
}
BENCHMARK(BuildFullImage)->Unit(benchmark::kMillisecond);

#if defined(BREVIK_CLI_PATH) && !defined(_WIN32)
extern "C" char** environ;

struct Run {
    double wallMs = 0;
    double cpuMs = 0;  // user + system of the child
};

// Runs a program to its end: its wall time and CPU time, or none when it failed.
bool RunProgram(const std::vector<std::string>& argv, Run& run) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// brevik-cli build of 24 full slots, and as the floor the same bytes made durable and atomic
// by the shell: cat of the 24 WAV files into a temporary file beside the target, fsync of that
// file (coreutils 9: sync FILE), rename over the target. The two run in turn; the counters
// are the medians of the pair ratios and of each side's times. bench/build_floor.sh does the
// same from the shell.
void CliBuildAgainstAtomicCat(benchmark::State& state) {
    FullKit kit;
    std::string project = (kit.dir / "kit.ini").string();
    {
        std::ofstream ini(project);
        ini << "[WAV_FILES]\n";
        for (int i = 0; i < SlotCount; ++i) ini << SlotTable[i].Key << "=" << kit.texts[i] << "\n";
    }
    std::string cat = "cat";
    for (int index : SlotsInImageOrder()) cat += " '" + kit.texts[index] + "'";
    std::string tmp = (kit.dir / ".tmp").string();
    cat += " > '" + tmp + "' && sync '" + tmp + "' && mv '" + tmp + "' '" +
           (kit.dir / "floor.bin").string() + "'";
    const std::vector<std::string> build = {BREVIK_CLI_PATH, "build", project, "-o",
                                            (kit.dir / "image.bin").string()};
    const std::vector<std::string> floor = {"/bin/sh", "-c", cat};
    std::vector<double> ratios, buildMs, floorMs, buildCpuMs;
    for (auto _ : state) {
        Run b, f;
        if (!RunProgram(build, b) || !RunProgram(floor, f)) {
            state.SkipWithError("a run failed");
            break;
        }
        ratios.push_back(b.wallMs / f.wallMs);
        buildMs.push_back(b.wallMs);
        floorMs.push_back(f.wallMs);
        buildCpuMs.push_back(b.cpuMs);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["build_ms"] = Median(buildMs);
    state.counters["floor_ms"] = Median(floorMs);
    state.counters["build_cpu_ms"] = Median(buildCpuMs);
}
BENCHMARK(CliBuildAgainstAtomicCat)->Iterations(41)->Unit(benchmark::kMillisecond);
#endif

#ifdef BREVIK_HAS_PREPARE
// Ten seconds of a 48 kHz stereo 24-bit sound, the kind sample packs hold, prepared for a slot.
void PrepareTenSecondsStereo48k24(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "brevik-bench-prepare";
    std::filesystem::create_directories(dir);
    std::string in = (dir / "in.wav").string();
    const std::uint32_t frames = 480000, dataBytes = frames * 2 * 3;
    std::FILE* f = std::fopen(in.c_str(), "wb");
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 0xFF, f);
    };
    auto put16 = [&](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) std::fputc((v >> (8 * i)) & 0xFF, f);
    };
    std::fputs("RIFF", f);
    put32(36 + dataBytes);
    std::fputs("WAVEfmt ", f);
    put32(16);
    put16(1);
    put16(2);
    put32(48000);
    put32(48000 * 6);
    put16(6);
    put16(24);
    std::fputs("data", f);
    put32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int32_t>(4000000 * std::sin(2 * 3.14159265 * 1000 * i / 48000.0));
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 3; ++b) std::fputc((v >> (8 * b)) & 0xFF, f);
    }
    std::fclose(f);
    std::string out = (dir / "out.wav").string();
    for (auto _ : state) {
        if (!PrepareSound(in, out, {})) state.SkipWithError("prepare failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(PrepareTenSecondsStereo48k24)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();

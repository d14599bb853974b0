// The page judges the length of every sound file dropped on it from its headers, before the
// browser decodes it: any bytes at all, whole or as the start and end the page reads first.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/audio/sound_duration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    const std::span<const std::uint8_t> file(data, size);
    const auto sane = [&](const SoundDuration& d) {
        if (d.kind == SoundDuration::Kind::known && !(std::isfinite(d.seconds) && d.seconds >= 0)) {
            std::abort();
        }
        if (d.kind == SoundDuration::Kind::needs && d.needAt >= size) std::abort();
    };
    // The whole file: nothing more to ask for.
    const FileWindow whole{0, file};
    const SoundDuration all = JudgeSoundDuration({&whole, 1}, size);
    sane(all);
    if (all.kind == SoundDuration::Kind::needs) std::abort();
    // Its first and last bytes, as the page reads a long file, and then what is asked for.
    std::vector<FileWindow> windows{{0, file.first(size / 3)},
                                    {size - size / 3, file.last(size / 3)}};
    for (int n = 0; n < 64; ++n) {
        const SoundDuration d = JudgeSoundDuration(windows, size);
        sane(d);
        if (d.kind != SoundDuration::Kind::needs) break;
        const std::size_t at = static_cast<std::size_t>(d.needAt);
        windows.push_back({at, file.subspan(at, std::min<std::size_t>(size - at, 16))});
    }
    return 0;
}

// The settings file is read at every start; it may have been edited or damaged.
#include <cstdlib>
#include <string>

#include "core/io/byte_source.h"
#include "core/project/app_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    AppPaths paths;
    paths.InstrumentsDir = "/default/instruments";
    MemorySource settings({data, size}, "Brevik.ini");
    SettingsRead read = ReadSettings(settings, paths);
    if (!read.InstrumentsDir && paths.InstrumentsDir != "/default/instruments") std::abort();
    if (read.InstrumentsDir && paths.InstrumentsDir.empty()) std::abort();
    if (read.ProjectsDir && paths.ProjectsDir.size() > size) std::abort();
    // What was read is written back and reads the same.
    const std::string text = SettingsText(paths);
    MemorySource written({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                         "Brevik.ini");
    AppPaths again;
    ReadSettings(written, again);
    if (again.InstrumentsDir != paths.InstrumentsDir || again.OutputDir != paths.OutputDir ||
        again.ProjectsDir != paths.ProjectsDir) {
        std::abort();
    }
    return 0;
}

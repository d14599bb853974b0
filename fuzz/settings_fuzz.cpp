// The settings file is read at every start; it may have been edited or damaged.
#include "core/io/ini_file.h"
#include "core/project/app_paths.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    AppPaths paths;
    paths.SettingsFile = fuzz::WriteInput("Brevik.ini", data, size);
    paths.InstrumentsDir = "/default/instruments";
    SettingsRead read = ReadSettings(paths);
    if (!read.InstrumentsDir && paths.InstrumentsDir != "/default/instruments") std::abort();
    if (read.InstrumentsDir && paths.InstrumentsDir.empty()) std::abort();
    if (read.ProjectsDir && paths.ProjectsDir.size() > size) std::abort();
    // What was read is written back and reads the same.
    WriteSettings(paths);
    AppPaths again;
    again.SettingsFile = paths.SettingsFile;
    ReadSettings(again);
    if (again.InstrumentsDir != paths.InstrumentsDir || again.OutputDir != paths.OutputDir ||
        again.ProjectsDir != paths.ProjectsDir) {
        std::abort();
    }
    return 0;
}

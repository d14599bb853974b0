// brevik-cli's argument parsing: arguments are the input split at NUL bytes.
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "core/audio/ulaw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brevik;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // A last argument is pushed only for non-empty input, so empty input gives no arguments, and
    // input "a\0" gives two, "a" and "".
    if (size) args.push_back(current);
    CliArgs parsed = ParseCliArgs(args);
    bool usage = !parsed.usageError.empty();
    // Parsing must give exactly one of a usage error or a command; both or neither aborts.
    if (usage == (parsed.command != nullptr)) std::abort();
    // A rate of zero passes; any other rate must lie within the u-law bounds.
    if (parsed.rate != 0 &&
        (parsed.rate < brevik::kLowestUlawRate || parsed.rate > brevik::kHighestUlawRate))
        std::abort();
    return 0;
}

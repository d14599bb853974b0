#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/sample_encoding.h"

namespace brevik {

struct CliCommand;

// One parsed brevik-cli command line. Parsing never touches a file.
struct CliArgs {
    // What runs: a command of the table, or help or the version; none on a usage error.
    const CliCommand* command = nullptr;
    std::vector<std::string> inputs;         // positional arguments after the command name
    std::string output;                      // -o / --output
    std::uint32_t rate = 0;                  // --rate, 0 when not given
    std::string slot;                        // --slot
    std::optional<double> normalizeDbfs;     // --normalize
    double pitchSemitones = 0;               // --pitch
    std::optional<double> targetLufs;        // --target
    double limitDb = 0;                      // --limit
    int bank = 0;                            // --bank, 1..4; 0 when not given
    bool force = false;                      // --force
    std::string format;                      // --format
    std::string pattern;                     // --pattern
    int tempo = 0;                           // --tempo, 0 when not given
    int bars = 0;                            // --bars, 0 when not given
    std::optional<SampleEncoding> encoding;  // --encoding; none: the project's
    bool fade = false;                       // --fade
    std::string map;                         // --map
    bool listMap = false;                    // --list-map
    std::string usageError;                  // non-empty: the command line is wrong (exit status 2)
};

CliArgs ParseCliArgs(const std::vector<std::string>& args);

}  // namespace brevik

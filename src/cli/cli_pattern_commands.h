#pragma once

#include <ostream>
#include <string>

#include "cli/cli_args.h"
#include "core/eprom/image_builder.h"

namespace brevik {

// render with a MIDI file for its pattern: the hits at their exact times, the file's tempo
// (or --tempo), as long as the file. The project's slots and the build options are read
// already. The exit status.
int RenderMidi(const CliArgs& args, const SlotTexts& texts, const ImageBuildOptions& options,
               std::ostream& out, std::ostream& err, const std::string& programFolder);

}  // namespace brevik

#pragma once

#include <string>

#include "commands/app_state.h"
#include "core/eprom/image_builder.h"

namespace brevik {

// Tools > Encoding...: how the samples become the machine's codes for Create BIN, Play as
// Encoded, the Slot Overview and the Kit Audition. A setting of the project: saved with it,
// read back when one is opened, and the default again for a new one.
void ChooseEncoding(AppState& state);

// "Encoding: nearest level": what the Slot Overview and the status bar say of the choice.
std::string EncodingText(SampleEncoding encoding);

// The build options of the project's encoding.
ImageBuildOptions BuildOptions(const AppState& state);

}  // namespace brevik

#pragma once

#include <ostream>
#include <string>

#include "core/audio/sample_encoding.h"
#include "core/eprom/image_builder.h"
#include "core/project/project_file.h"

// What several commands say alike: usage errors, failures, a project that cannot be read.
namespace brevik {

struct CliArgs;

// A wrong command line: says so and returns exit status 2.
int Usage(std::ostream& err, const std::string& message);
// A job that failed: says why and returns exit status 1.
int Failed(std::ostream& err, const std::string& message);

// The 24 slot texts of a project file; false after saying why they could not be read.
bool LoadProject(const std::string& project, SlotTexts& texts, std::ostream& err);
// The encoding a command builds with: --encoding, else the project's; false after saying why
// the project's cannot be used.
bool ChooseEncoding(const CliArgs& args, SampleEncoding& encoding, std::ostream& err);
// Names a slot whose sound the build cuts at the slot's end, and what to do about it.
void SayCut(std::ostream& err, int slot, const SlotSound& sound);
// "2 slot files missing": how build and render sum up the slots they could not read.
std::string MissingSlotFiles(int missing);

}  // namespace brevik

#pragma once

#include <string>
#include <vector>

#include "commands/ui.h"
#include "core/io/atomic_file.h"

namespace brevik {

// Whether a command that writes a set of files into a folder may go on: none of the files is
// one of its inputs (refused with a notice under `caption`), and files already there are
// replaced only after the user said OK, which `force` then records. `what` names the set in
// the question: "of this image".
bool MayWriteIntoFolder(Ui& ui, const InputPaths& inputs, const std::string& folder,
                        const std::vector<std::string>& targets, const std::string& what,
                        const std::string& caption, bool& force);

}  // namespace brevik

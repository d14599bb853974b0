#pragma once

#include <string>

#include "commands/ui.h"
#include "core/io/atomic_file.h"

namespace brevik {

// A command whose output would be one of its own inputs (the same file by identity, through
// any name or link) is refused before it asks anything or writes: a notice under `caption`
// names both files. True when refused.
bool RefuseOwnInput(Ui& ui, const std::string& target, const InputPaths& inputs,
                    const std::string& caption);

}  // namespace brevik

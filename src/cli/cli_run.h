#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brevik {

// Runs one brevik-cli command line (without the program name). Messages go to err and name
// the file concerned. Returns the exit status: 0 success, 1 the job failed or was incomplete,
// 2 a usage error. programFolder (with a trailing separator) is where slot paths that name
// no existing file are looked up, as the desktop program does.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::string& programFolder);

}  // namespace brevik

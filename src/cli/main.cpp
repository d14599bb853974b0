#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "common/path_text.h"

namespace {

// The folder of the running executable, with a trailing separator.
std::string ProgramFolder() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string folder = brevik::FolderPart(std::string(buffer, static_cast<std::size_t>(n)));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return brevik::RunCli(args, std::cout, std::cerr, ProgramFolder());
}

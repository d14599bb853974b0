// Writes brevik-cli's manual page, the desktop program's and the bash completion of
// brevik-cli, from the command table: brevik_make_cli_docs CLI.1 PROGRAM.1 COMPLETION
#include <fstream>
#include <iostream>
#include <string>

#include "cli_docs.h"

namespace {

bool Write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::cerr << "brevik_make_cli_docs: cannot write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: brevik_make_cli_docs CLI.1 PROGRAM.1 COMPLETION\n";
        return 2;
    }
    const bool ok = Write(argv[1], brevik::CliManPage()) &&
                    Write(argv[2], brevik::ProgramManPage()) &&
                    Write(argv[3], brevik::CliBashCompletion());
    return ok ? 0 : 1;
}

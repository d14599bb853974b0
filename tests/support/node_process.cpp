// Linked into every test when it is built to WebAssembly and run under Node.js. Emscripten
// starts a program with a umask of 0777, so every file the core writes would get no permission
// bits at all and could not be written again; a program on the host starts with the umask of
// the process that started it, which Node.js knows.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

namespace {

const bool g_hostUmask = [] {
    ::umask(static_cast<mode_t>(EM_ASM_INT({ return process.umask(); })));
    return true;
}();

}  // namespace

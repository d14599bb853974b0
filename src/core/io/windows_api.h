#pragma once

// windows.h without its min/max macros (they break std::min) and the rarely used parts that
// slow every build. Include this instead of <windows.h>.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

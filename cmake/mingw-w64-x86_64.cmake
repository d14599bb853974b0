# Cross-building the core and brevik-cli for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, as std::thread needs):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Executables are linked statically, so a .exe runs without any DLL beside it. Where Wine is
# installed, it runs the built programs (tests, ctest) in a Wine prefix of the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BREVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BREVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BREVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BREVIK_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw-w64 tree only, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${BREVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(BREVIK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(BREVIK_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(BREVIK_WINE64 AND BREVIK_WINESERVER)
  # WINEDLLOVERRIDES keeps the first start from looking for Mono and Gecko, which no test needs.
  set(BREVIK_WINE_ENV
      WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${BREVIK_WINE_ENV} ${BREVIK_WINE64})
endif()

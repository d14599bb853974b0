# Fails when a file includes a header from a floor above its own:
#   src/core/      may include core headers and the standard library only
#   src/commands/  may include core and commands headers, no Qt
#   src/cli/       may include core and cli headers, no Qt
#   src/web/       may include core headers only (and Emscripten's), no Qt
#   tests/core/   as src/core
#   inside src/core, io < audio < eprom < project: a folder may include its own headers and
#   those of the folders before it, never one after it
# Run as: cmake -DSOURCE_DIR=<repo>/src -P check_layers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# floor -> regular expression of what it must not include
set(forbidden_core "^(commands|gui|cli)/|^Q[A-Za-z]*$|^Qt[A-Za-z]*/")
set(forbidden_commands "^(gui|cli)/|^Q[A-Za-z]*$|^Qt[A-Za-z]*/")
set(forbidden_cli "^(commands|gui)/|^Q[A-Za-z]*$|^Qt[A-Za-z]*/")
set(forbidden_web "^(commands|gui|cli)/|^Q[A-Za-z]*$|^Qt[A-Za-z]*/")

# The core's inner floors, each with what it must not include.
set(forbidden_core_io "^core/(audio|eprom|project)/")
set(forbidden_core_audio "^core/(eprom|project)/")
set(forbidden_core_eprom "^core/project/")

set(violations "")
foreach(floor io audio eprom)
  file(GLOB_RECURSE files "${SOURCE_DIR}/core/${floor}/*.h" "${SOURCE_DIR}/core/${floor}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(header MATCHES "${forbidden_core_${floor}}")
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  src/${rel} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
foreach(floor core commands cli web)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${floor}/*.h" "${SOURCE_DIR}/${floor}/*.cpp"
       "${SOURCE_DIR}/${floor}/*.h.in")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(header MATCHES "${forbidden_${floor}}")
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  src/${rel} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# The core's tests stand on the core alone, as the core does: a test that needs a command
# belongs with the commands' tests.
get_filename_component(CORE_TESTS_DIR "${SOURCE_DIR}/../tests/core" ABSOLUTE)
file(GLOB_RECURSE files "${CORE_TESTS_DIR}/*.h" "${CORE_TESTS_DIR}/*.cpp")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
    if(header MATCHES "${forbidden_core}")
      file(RELATIVE_PATH rel "${CORE_TESTS_DIR}" "${file}")
      string(APPEND violations "  tests/core/${rel} includes ${header}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that reach a floor above their own:\n${violations}")
endif()
message(STATUS "Every include stays on its floor or below.")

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
get_filename_component(REPO_DIR "${SOURCE_DIR}/.." ABSOLUTE)

# Adds to `violations` every include in the files below `folder` (relative to the repository)
# that matches `forbidden`.
function(check_floor folder forbidden)
  file(GLOB_RECURSE files "${REPO_DIR}/${folder}/*.h" "${REPO_DIR}/${folder}/*.cpp"
       "${REPO_DIR}/${folder}/*.h.in")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(header MATCHES "${forbidden}")
        file(RELATIVE_PATH rel "${REPO_DIR}" "${file}")
        string(APPEND violations "  ${rel} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(floor io audio eprom)
  check_floor(src/core/${floor} "${forbidden_core_${floor}}")
endforeach()
foreach(floor core commands cli web)
  check_floor(src/${floor} "${forbidden_${floor}}")
endforeach()
# The core's tests stand on the core alone, as the core does: a test that needs a command
# belongs with the commands' tests.
check_floor(tests/core "${forbidden_core}")

if(violations)
  message(FATAL_ERROR "Includes that reach a floor above their own:\n${violations}")
endif()
message(STATUS "Every include stays on its floor or below.")

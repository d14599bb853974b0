# The Debian package of the desktop program and brevik-cli, made by CPack's DEB generator from
# what `cmake --install` puts under /usr: `cpack -G DEB` in the Release build folder (make deb).
# The package's dependencies are read from the installed binaries by dpkg-shlibdeps; only the
# libraries the program opens itself at run time are named here.

set(BREVIK_DEB_MAINTAINER "The Brevik authors <dev@brevik.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

# Debian's copyright file and changelog, in /usr/share/doc/brevik: changelog.gz, as a native
# package (a version without a Debian revision) names it. The changelog is compressed
# with gzip -n (no name or time inside, so the same sources give the same package).
set(BREVIK_DEB_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${BREVIK_DEB_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${BREVIK_DEB_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(brevik_deb_changelog ALL DEPENDS ${BREVIK_DEB_CHANGELOG})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${BREVIK_DEB_CHANGELOG}
        DESTINATION share/doc/brevik)

# The changelog's newest entry is this version: a release that forgets it fails here, not in
# a package that says the wrong version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog BREVIK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT BREVIK_CHANGELOG_TOP MATCHES "^brevik \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${BREVIK_CHANGELOG_TOP}', "
                      "not an entry for version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# brevik_1.10_amd64.deb: the name apt and dpkg expect.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT ${BREVIK_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BREVIK_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sound EPROM image builder for Kawai R100 and R50 drum machines")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Brevik turns up to 24 WAV files into the sound EPROM of a Kawai R100 or R50
drum machine: one 27C400 image of 524,288 bytes in the machine's 12-bit sample
code, ready for an EPROM programmer. It checks and prepares sounds for their
slots, shows how full and how loud each slot will be, plays a drum pattern with
the kit before it is burned, opens burned images again as WAV files without
loss, joins four images into one 27C160 image for a four-bank expander board,
and writes images byte-swapped, as Intel HEX or as Motorola S-records.

The package holds the desktop program (brevik), the command-line tool
brevik-cli for scripts, and the user manual.")

# Shared libraries from the binaries; the rest is what no ELF header names: the Qt platform
# plugins (libqt6gui6 only recommends them, yet no window opens without one), libsndfile and
# libsoxr (loaded when a sound is prepared), libebur128 (loaded when loudness is measured),
# Liberation Sans (the window's layout is measured in its widths) and xdg-open (Help opens the
# manual with it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libsndfile1, libsoxr0, libebur128-1, fonts-liberation, xdg-utils")
# libarchive reads .h2drumkit files and is loaded when one is opened (pugixml is linked in).
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libarchive13")
# Binaries without their symbols; the control files with the modes dpkg gives its own (the
# folders' modes are set in the top CMakeLists.txt, before the first install rule).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack gives any package with a shared object under /usr/lib maintainer scripts that run
# ldconfig. Ours is the player module in /usr/lib/brevik, loaded by its path, which ldconfig
# never looks at: the package is written again without those scripts.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/BrevikDebNoScripts.cmake)

include(CPack)

# Installation, the manual page, the Debian package and their tests.
#
#   cmake --install build --prefix /usr        (DESTDIR honoured)
#   cd build && cpack -G DEB

include(GNUInstallDirs)

install(TARGETS keldrave RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Linked against a shared libkeldrave, the installed binary looks for it
# beside itself, in ../lib: the tree then runs wherever it is installed or
# staged (a prefix of one's own, DESTDIR), without LD_LIBRARY_PATH.
if(BUILD_SHARED_LIBS)
  file(RELATIVE_PATH KELDRAVE_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(keldrave PROPERTIES INSTALL_RPATH "$ORIGIN/${KELDRAVE_BIN_TO_LIB}")
endif()

# ---- The library ----
# libkeldrave (static unless BUILD_SHARED_LIBS is on), its header, a CMake
# package (find_package(keldrave) -> keldrave::keldrave) and a pkg-config
# file (keldrave.pc).
include(CMakePackageConfigHelpers)
set(KELDRAVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/keldrave)

set_target_properties(keldrave_core PROPERTIES EXPORT_NAME keldrave)
install(TARGETS keldrave_core EXPORT keldrave-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/keldrave/keldrave.h ${PROJECT_SOURCE_DIR}/include/keldrave/code_page.h
              ${PROJECT_SOURCE_DIR}/include/keldrave/batch_plan.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/keldrave)
install(EXPORT keldrave-targets
  NAMESPACE keldrave::
  FILE keldrave-targets.cmake
  DESTINATION ${KELDRAVE_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/keldrave-config.cmake.in
  ${PROJECT_BINARY_DIR}/keldrave-config.cmake
  INSTALL_DESTINATION ${KELDRAVE_CMAKE_DIR})
# The interface stays the same within a major version, as the soname says.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/keldrave-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/keldrave-config.cmake ${PROJECT_BINARY_DIR}/keldrave-config-version.cmake
  DESTINATION ${KELDRAVE_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place (${pcfiledir}), so
# it holds wherever the tree is installed: `cmake --install --prefix` picks
# the prefix only at install time, after this file has been written, and
# DESTDIR and package staging move the tree again.
set(KELDRAVE_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${KELDRAVE_PC_DIR}")
  set(KELDRAVE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH KELDRAVE_PC_UP /prefix/${KELDRAVE_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" KELDRAVE_PC_UP "${KELDRAVE_PC_UP}")
  set(KELDRAVE_PC_PREFIX "\${pcfiledir}/${KELDRAVE_PC_UP}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(KELDRAVE_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(KELDRAVE_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/keldrave.pc.in ${PROJECT_BINARY_DIR}/keldrave.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/keldrave.pc DESTINATION ${KELDRAVE_PC_DIR})

# Debian installs manual pages gzip-compressed. The page is compressed at
# build time with -n, so the archive carries neither a name nor a time stamp
# and two builds give the same bytes. Without gzip it is installed as it is.
# The page carries the project's version in its title line, from the one
# VERSION in project(), as the binary and the package do.
configure_file(${PROJECT_SOURCE_DIR}/man/keldrave.1.in ${PROJECT_BINARY_DIR}/man-source/keldrave.1 @ONLY)
set(KELDRAVE_MAN_SOURCE ${PROJECT_BINARY_DIR}/man-source/keldrave.1)
find_program(KELDRAVE_GZIP gzip)
mark_as_advanced(KELDRAVE_GZIP)
if(KELDRAVE_GZIP)
  set(KELDRAVE_MAN_PAGE ${PROJECT_BINARY_DIR}/man/keldrave.1.gz)
  add_custom_command(
    OUTPUT ${KELDRAVE_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${KELDRAVE_MAN_SOURCE} ${PROJECT_BINARY_DIR}/man/keldrave.1
    COMMAND ${KELDRAVE_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/keldrave.1
    DEPENDS ${KELDRAVE_MAN_SOURCE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(keldrave_man ALL DEPENDS ${KELDRAVE_MAN_PAGE})
else()
  set(KELDRAVE_MAN_PAGE ${KELDRAVE_MAN_SOURCE})
endif()
install(FILES ${KELDRAVE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
get_filename_component(KELDRAVE_MAN_NAME ${KELDRAVE_MAN_PAGE} NAME)

# The licence, as the package's copyright file in the form Debian reads
# (share/doc/keldrave/copyright): a header naming the holders and the
# licence, then its text with each line indented and each empty line a dot.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KELDRAVE_LICENSE)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" KELDRAVE_LICENSE_TERMS "${KELDRAVE_LICENSE}")
string(REGEX REPLACE "\n+$" "" KELDRAVE_LICENSE_TERMS "${KELDRAVE_LICENSE_TERMS}")
string(REPLACE "\n\n" "\n.\n" KELDRAVE_LICENSE_TERMS "${KELDRAVE_LICENSE_TERMS}")
string(REPLACE "\n" "\n " KELDRAVE_LICENSE_TERMS "${KELDRAVE_LICENSE_TERMS}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: keldrave\n"
  "\n"
  "Files: *\n"
  "Copyright: the Keldrave authors\n"
  "License: Expat\n"
  " ${KELDRAVE_LICENSE_TERMS}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: cpack -G DEB.
# One package holds the command and the library with its header, CMake
# package and pkg-config file. The library is static by default, so no
# program needs a run-time library package to be shared between them, and
# what a -dev package would hold is a few small files; splitting them off
# would give a second package of the same version with nothing to share.
set(CPACK_PACKAGE_NAME keldrave)
set(CPACK_PACKAGE_VENDOR "Keldrave developers")
set(CPACK_PACKAGE_CONTACT "Keldrave developers <keldrave@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn compiled FoxBASE programs back into FoxBASE source")
# One paragraph, in lines short enough for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Keldrave reads a compiled FoxBASE program file (.fox) and writes FoxBASE"
  "source text (.prg) that a programmer can read and edit: the main program"
  "and every procedure, with keywords in upper case, names in lower case,"
  "infix expressions, indented control structures and continued long lines.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY keldrave)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the libraries the binary links against; that needs
# dpkg-shlibdeps (package dpkg-dev). Without it the package is still built,
# only without a Depends field.
find_program(KELDRAVE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(KELDRAVE_DPKG_SHLIBDEPS)
if(KELDRAVE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  message(STATUS "dpkg-shlibdeps not found: the Debian package will have no Depends field")
endif()
set(CPACK_GENERATOR DEB)
# A source archive (cpack --config CPackSourceConfig.cmake) leaves out what
# git ignores: the repository, build folders and generated output.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)

if(KELDRAVE_TESTS)
  # 77: the tool a test needs is not on this machine.
  set(KELDRAVE_SKIP 77)
  find_program(KELDRAVE_SH sh REQUIRED)
  mark_as_advanced(KELDRAVE_SH)

  add_test(NAME install_manpage_lint
    COMMAND ${KELDRAVE_SH} ${PROJECT_SOURCE_DIR}/tests/install/manpage_lint.sh ${KELDRAVE_MAN_SOURCE})

  add_test(NAME install_destdir
    COMMAND ${KELDRAVE_SH} ${PROJECT_SOURCE_DIR}/tests/install/destdir.sh
            ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${KELDRAVE_MAN_SOURCE} ${KELDRAVE_MAN_NAME})

  add_test(NAME install_debian_package
    COMMAND ${KELDRAVE_SH} ${PROJECT_SOURCE_DIR}/tests/install/debian_package.sh
            ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${KELDRAVE_MAN_NAME}
            ${CPACK_DEBIAN_PACKAGE_SHLIBDEPS})

  # A library built with the sanitizers needs their run-time libraries in
  # the program that links it; the consumer is then built with them too.
  set(KELDRAVE_CONSUMER_FLAGS "")
  if(KELDRAVE_SANITIZE)
    set(KELDRAVE_CONSUMER_FLAGS "-fsanitize=address,undefined")
  endif()
  add_test(NAME install_consumer
    COMMAND ${KELDRAVE_SH} ${PROJECT_SOURCE_DIR}/tests/install/consumer.sh
            ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/tests/install/consumer
            ${PROJECT_SOURCE_DIR}/examples/demo.fox ${CMAKE_CXX_COMPILER} ${PROJECT_VERSION}
            "${KELDRAVE_CONSUMER_FLAGS}")

  # The library keeps no writable data of its own between runs, so runs on
  # several threads share nothing; read from the built library's symbols.
  find_program(KELDRAVE_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump)
  find_program(KELDRAVE_CXXFILT c++filt)
  mark_as_advanced(KELDRAVE_OBJDUMP KELDRAVE_CXXFILT)
  add_test(NAME library_no_mutable_globals
    COMMAND ${KELDRAVE_SH} ${PROJECT_SOURCE_DIR}/tests/install/no_mutable_globals.sh
            ${KELDRAVE_OBJDUMP} ${KELDRAVE_CXXFILT} $<TARGET_FILE:keldrave_core>)

  set_tests_properties(install_manpage_lint install_debian_package install_consumer library_no_mutable_globals PROPERTIES
    SKIP_RETURN_CODE ${KELDRAVE_SKIP})
  # They all run the build folder's install script, which rewrites its
  # install_manifest.txt; keep them apart under ctest -j.
  set_tests_properties(install_destdir install_debian_package install_consumer PROPERTIES
    RESOURCE_LOCK keldrave_install)
endif()

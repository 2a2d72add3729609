# The release zip for Windows users, keldrave-VERSION-windows-x64.zip:
# keldrave.exe, the browser page keldrave.html, the manual page as
# keldrave-manual.html, the README and the licence, in one folder of the same
# name. The page is built with emscripten first (build-web, or where
# KELDRAVE_PAGE says); then one command builds the rest and packs it:
#
#   cmake --build build-win --target package

# The manual page carries the project's version in its title line, as on
# other systems, and is set as HTML by groff (Debian package groff: the
# smaller groff-base has no HTML device).
configure_file(${PROJECT_SOURCE_DIR}/man/keldrave.1.in ${PROJECT_BINARY_DIR}/man-source/keldrave.1 @ONLY)
find_program(KELDRAVE_GROFF groff)
mark_as_advanced(KELDRAVE_GROFF)
if(NOT KELDRAVE_GROFF)
  message(FATAL_ERROR "The Windows package sets the manual page as HTML with groff: install the groff package")
endif()
set(KELDRAVE_MAN_HTML ${PROJECT_BINARY_DIR}/keldrave-manual.html)
add_custom_command(
  OUTPUT ${KELDRAVE_MAN_HTML}
  COMMAND ${KELDRAVE_GROFF} -man -Thtml -Wall ${PROJECT_BINARY_DIR}/man-source/keldrave.1 > ${KELDRAVE_MAN_HTML}
  DEPENDS ${PROJECT_BINARY_DIR}/man-source/keldrave.1
  COMMENT "Setting the manual page as HTML"
  VERBATIM)
add_custom_target(keldrave_man_html ALL DEPENDS ${KELDRAVE_MAN_HTML})

# Everything lies at the top of the folder: a Windows user unpacks it and
# runs keldrave.exe from there, or puts the folder on PATH.
install(TARGETS keldrave RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${KELDRAVE_MAN_HTML} DESTINATION .)

# The page as the emscripten build made it, byte for byte.
set(KELDRAVE_PAGE ${PROJECT_SOURCE_DIR}/build-web/keldrave.html CACHE FILEPATH
    "The browser page (build-web/keldrave.html) that the Windows zip holds")
if(NOT EXISTS ${KELDRAVE_PAGE})
  message(STATUS "No page at ${KELDRAVE_PAGE} yet: build it (emcmake cmake -S . -B build-web && cmake --build build-web) before packing the zip")
endif()
install(CODE "if(NOT EXISTS \"${KELDRAVE_PAGE}\")
  message(FATAL_ERROR \"The zip holds the browser page: build ${KELDRAVE_PAGE} first (emcmake cmake -S . -B build-web && cmake --build build-web), or set KELDRAVE_PAGE\")
endif()")
install(FILES ${KELDRAVE_PAGE} DESTINATION . RENAME keldrave.html)

set(CPACK_PACKAGE_NAME keldrave)
set(CPACK_PACKAGE_VENDOR "the Keldrave authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn compiled FoxBASE programs back into FoxBASE source")
set(CPACK_PACKAGE_FILE_NAME keldrave-${PROJECT_VERSION}-windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)

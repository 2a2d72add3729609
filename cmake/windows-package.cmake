# The release zip for Windows users, keldrave-VERSION-windows-x64.zip:
# keldrave.exe, the README, the licence and the manual page as HTML, in one
# folder of the same name. One command builds everything and packs it:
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
set(KELDRAVE_MAN_HTML ${PROJECT_BINARY_DIR}/keldrave.html)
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

set(CPACK_PACKAGE_NAME keldrave)
set(CPACK_PACKAGE_VENDOR "the Keldrave authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn compiled FoxBASE programs back into FoxBASE source")
set(CPACK_PACKAGE_FILE_NAME keldrave-${PROJECT_VERSION}-windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)

# Fails when a file of one folder of src/ includes a header of a folder it
# may not include (docs/architecture.md's table; CMakeLists.txt states it
# once, in keldrave_layer()). Run by the build before the folder compiles:
#
#   cmake -DFOLDER=run -DALLOWED="reconstruct;reader" -DFILES="a.cpp;a.h"
#         -DSTAMP=checked.stamp -P check_includes.cmake
#
# An entry of ALLOWED is a folder ("reader") or one header ("reader/name.h").
# The public header and the folder's own headers are always allowed; system
# headers (<...>) are not looked at.
cmake_minimum_required(VERSION 3.20)
set(bad "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()  # beside the file, in its own folder
    endif()
    string(REGEX REPLACE "/.*" "" folder "${header}")
    if(folder STREQUAL "keldrave" OR folder STREQUAL FOLDER)
      continue()
    endif()
    if(folder IN_LIST ALLOWED OR header IN_LIST ALLOWED)
      continue()
    endif()
    string(APPEND bad "\n  ${file} includes \"${header}\"")
  endforeach()
endforeach()
if(bad)
  if(ALLOWED)
    string(REPLACE ";" ", " allowed "${ALLOWED}")
  else()
    set(allowed "nothing else")
  endif()
  message(FATAL_ERROR "src/${FOLDER} may include the public header, its own headers and ${allowed}:${bad}")
endif()
file(WRITE "${STAMP}" "")

# The WebAssembly build looks for packages only inside emscripten's own
# system root. A header-only library from the host's packages (nlohmann-json)
# is made available to it here through a folder that holds its headers
# alone: the host's /usr/include itself must not be searched, or its C
# library's headers would be taken for emscripten's.
find_path(KELDRAVE_HOST_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(KELDRAVE_HOST_NLOHMANN_JSON)
  set(host_packages ${CMAKE_BINARY_DIR}/host-packages)
  file(MAKE_DIRECTORY ${host_packages}/include)
  file(CREATE_LINK ${KELDRAVE_HOST_NLOHMANN_JSON}/nlohmann ${host_packages}/include/nlohmann SYMBOLIC)
  file(WRITE ${host_packages}/nlohmann_jsonConfig.cmake
    "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
    "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
    "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${host_packages}/include\")\n"
    "endif()\n")
  # The version the headers say; compatible with a request of the same
  # major version and no later one.
  file(GLOB_RECURSE version_headers ${KELDRAVE_HOST_NLOHMANN_JSON}/nlohmann/*.hpp)
  set(version_lines "")
  foreach(header ${version_headers})
    file(STRINGS ${header} lines REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+")
    list(APPEND version_lines ${lines})
  endforeach()
  foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "VERSION_${part} +([0-9]+)" found "${version_lines}")
    set(version_${part} "${CMAKE_MATCH_1}")
  endforeach()
  file(WRITE ${host_packages}/nlohmann_jsonConfigVersion.cmake
    "set(PACKAGE_VERSION ${version_MAJOR}.${version_MINOR}.${version_PATCH})\n"
    "if(NOT PACKAGE_FIND_VERSION OR (PACKAGE_FIND_VERSION_MAJOR EQUAL ${version_MAJOR}\n"
    "   AND NOT PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION))\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "endif()\n")
  set(nlohmann_json_DIR ${host_packages} CACHE PATH "nlohmann-json for the WebAssembly build" FORCE)
endif()

# Cross build for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix: GCC with POSIX threads, which std::thread
# needs):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-win
#
# gives build-win/keldrave.exe, linked statically against the C++ and
# thread run-time libraries so that it runs on a bare Windows with no DLL
# beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELDRAVE_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KELDRAVE_MINGW_PREFIX}-gcc-posix ${KELDRAVE_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KELDRAVE_MINGW_PREFIX}-g++-posix ${KELDRAVE_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KELDRAVE_MINGW_PREFIX}-windres)
find_program(CMAKE_AR NAMES ${KELDRAVE_MINGW_PREFIX}-gcc-ar-posix ${KELDRAVE_MINGW_PREFIX}-ar)
find_program(CMAKE_RANLIB NAMES ${KELDRAVE_MINGW_PREFIX}-gcc-ranlib-posix ${KELDRAVE_MINGW_PREFIX}-ranlib)
find_program(CMAKE_STRIP NAMES ${KELDRAVE_MINGW_PREFIX}-strip)
find_program(CMAKE_OBJDUMP NAMES ${KELDRAVE_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${KELDRAVE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libstdc++, libgcc or libwinpthread DLL needed at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and other programs built here run under Wine when it is installed.
find_program(KELDRAVE_WINE NAMES wine wine64)
if(KELDRAVE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELDRAVE_WINE})
endif()

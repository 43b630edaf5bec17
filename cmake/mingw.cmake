# Cross toolchain for the Windows binaries.
#   VT_ARCH    i686 (the shipped binaries) or x86_64 (a test twin for hosts that cannot run 32-bit code)
#   VT_THREADS win32 (deliverables: no imports newer than the oldest target system) or
#              posix (GoogleTest needs std::mutex)
set(VT_ARCH "i686" CACHE STRING "Target processor: i686 or x86_64")
set(VT_THREADS "win32" CACHE STRING "mingw-w64 thread model: win32 or posix")

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VT_ARCH})
set(_prefix ${VT_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER   ${_prefix}-gcc-${VT_THREADS})
set(CMAKE_CXX_COMPILER ${_prefix}-g++-${VT_THREADS})
set(CMAKE_RC_COMPILER  ${_prefix}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# ctest runs the Windows test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

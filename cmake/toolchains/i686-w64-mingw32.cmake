# 32-bit Windows on x86, cross-built with Debian's mingw-w64
# (g++-mingw-w64-i686-posix, binutils-mingw-w64-i686). The posix thread
# model, as GoogleTest needs std::mutex; the module links its runtime
# statically, so it needs no DLL of that either. The project's own flags
# select SSE2 arithmetic for every 32-bit x86 build; with SSE enabled this
# compiler realigns the stack where a function needs it, as a host built
# by another compiler keeps only 4-byte alignment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORBEL_MINGW_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER ${QUORBEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORBEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORBEL_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${QUORBEL_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORBEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs run under wine where it is installed.
find_program(QUORBEL_WINE wine)
if(QUORBEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORBEL_WINE})
endif()

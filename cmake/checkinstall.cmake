# Checks what cmake --install puts into a prefix (cmake -P, run as a test):
#   -DBUILD=dir -DPREFIX=dir -DINSTALLED=the module's path under the prefix
# The module alone, where it was configured to go (lib/lua/5.1/quorbel.so
# by default, the folder Lua's default package.cpath of a prefix searches).
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT installed STREQUAL INSTALLED)
  message(FATAL_ERROR "installed [${installed}], expected [${INSTALLED}]")
endif()

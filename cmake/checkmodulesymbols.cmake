# Checks the built module's symbols (cmake -P, run as a test):
#   -DMODULE=path      quorbel.so or quorbel.dll
#   -DNM=, -DOBJDUMP=  the target's binutils
#   -DLUA_IMPORTS=list.def   the Lua functions the module calls
#   -DLUA_DLL=name           for a DLL: the host's Lua DLL
# Every module exports luaopen_quorbel alone, links no liblua and takes
# from the host exactly the Lua functions of the list (which makes the
# Windows import library). A DLL also needs no DLL but the system's and
# the host's Lua DLL, so the C and C++ runtime are linked in.
cmake_minimum_required(VERSION 3.16)

function(fail text)
  message(FATAL_ERROR "${MODULE}: ${text}")
endfunction()

function(expectlist what expected actual)
  list(SORT expected)
  list(SORT actual)
  if(NOT "${expected}" STREQUAL "${actual}")
    fail("${what}: expected [${expected}], found [${actual}]")
  endif()
endfunction()

file(STRINGS ${LUA_IMPORTS} listed REGEX "^[ \t]+[A-Za-z_]")
list(TRANSFORM listed STRIP)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  fail("${OBJDUMP} -p failed")
endif()
string(REPLACE "\n" ";" lines "${headers}")

if(NOT MODULE MATCHES "\\.dll$")
  execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
                  OUTPUT_VARIABLE defined RESULT_VARIABLE failed)
  if(failed)
    fail("${NM} failed")
  endif()
  string(REGEX MATCHALL "[^\n ]+ [A-Za-z] " entries "${defined}")
  set(exports "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE " .*" "" name "${entry}")
    list(APPEND exports ${name})
  endforeach()
  expectlist("exports" "luaopen_quorbel" "${exports}")
  foreach(line IN LISTS lines)
    if(line MATCHES "NEEDED +(.*liblua.*)")
      fail("links ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                  OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
  if(failed)
    fail("${NM} failed")
  endif()
  string(REGEX MATCHALL "(^|\n)luaL?_[A-Za-z_]+" luafunctions "${undefined}")
  list(TRANSFORM luafunctions STRIP)
  expectlist("Lua functions taken from the host (${LUA_IMPORTS})" "${listed}" "${luafunctions}")
  return()
endif()

# objdump -p of a PE file: the export table lists "[ n] name" after its
# "[Ordinal/Name Pointer] Table" heading; each "DLL Name: x" of the import
# tables is followed by "address hint name" lines up to a blank line.
set(exports "")
set(dlls "")
set(luafunctions "")
set(section "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section exports)
  elseif(line MATCHES "DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    list(APPEND dlls ${dll})
    string(TOLOWER "${dll}" dll)
    string(TOLOWER "${LUA_DLL}" luadll)
    if(dll STREQUAL luadll)
      set(section lua)
    else()
      set(section imports)
    endif()
  elseif(line MATCHES "^[ \t]*$")
    set(section "")
  elseif(section STREQUAL "exports" AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] +([^ ]+)")
    list(APPEND exports ${CMAKE_MATCH_1})
  elseif(section STREQUAL "lua" AND line MATCHES "^[ \t]*[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ ]+)")
    list(APPEND luafunctions ${CMAKE_MATCH_1})
  endif()
endforeach()
expectlist("exports" "luaopen_quorbel" "${exports}")

set(allowed kernel32.dll msvcrt.dll)
string(TOLOWER "${LUA_DLL}" luadll)
list(APPEND allowed ${luadll})
foreach(dll IN LISTS dlls)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST allowed)
    fail("needs ${dll} beside it")
  endif()
endforeach()

expectlist("functions imported from ${LUA_DLL}" "${listed}" "${luafunctions}")

// Class registration: a metatable in the registry under the class name,
// a methods table reached through __index and from the library table.
#pragma once

#include <lua.hpp>

// With the library table on top of the stack: registers the class and
// leaves the stack as it found it. Functions whose name begins with an
// underscore go into the metatable, the rest into the methods table.
void registerclass(lua_State* L, const char* name, const luaL_Reg* list);

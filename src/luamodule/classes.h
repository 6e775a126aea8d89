// The function lists of the module's classes, in registration order.
#pragma once

#include <lua.hpp>

extern const luaL_Reg vesseltreeclass[];
extern const luaL_Reg vesselcprclass[];
extern const luaL_Reg hullclass[];
extern const luaL_Reg vesseltfclass[];

int quorbel_preintegrate(lua_State* L);

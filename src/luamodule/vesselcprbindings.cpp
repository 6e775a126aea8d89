/*
 * Defines vesselcprclass as an empty Lua function table, holding just its terminator.
 */
#include "classes.h"

const luaL_Reg vesselcprclass[] = {
    {nullptr, nullptr},
};

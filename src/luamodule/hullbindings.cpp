/*
 * Defines the hull class's function list as empty, holding only the terminating null pair.
 */
#include "classes.h"

const luaL_Reg hullclass[] = {
    {nullptr, nullptr},
};

/*
 * Defines a Lua registration list without functions.
 */
#include "classes.h"

// Entries must precede the null pair, where Lua stops reading.
const luaL_Reg vesseltreeclass[] = {
    {nullptr, nullptr},
};

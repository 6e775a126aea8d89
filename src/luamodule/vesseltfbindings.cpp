/*
 * Supplies vesseltfclass as a table with just its terminating entry.
 */
#include "classes.h"

const luaL_Reg vesseltfclass[] = {
    {nullptr, nullptr},
};

// The module's process-wide fast-math table: taken from the sibling library
// numquil at the first opening, or built. The bindings hand its sine table
// to the volume tools.
#pragma once

#include <lua.hpp>

#include <cstdint>

#include "fastmathtable.h"

// Sets the process-wide block if none is set yet: from numquil's
// getfastmathpointer unless ownblock is set, otherwise (or when numquil
// gives no pointer) a block of the module's own. 1 when the module built
// its block, else 0. Raises nothing; leaves the Lua stack as it was.
uint32_t acquirefastmath(lua_State* L, bool ownblock);

void setfastmathpointer(void* block);
// Makes block current and fills all four parts.
void buildfastmath(void* block);

// The current block, or null when none could be had.
const void* fastmathpointer();
// Its sine table: 8192 floats over one turn; null without a block.
const float* sinetable();

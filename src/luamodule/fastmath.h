// The fast-math table shared with the sibling library numquil: square-root
// mantissas, a sine table and a half-to-float table in one block.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

constexpr size_t fastmathbytes = 0x88000;
// First 32-bit word of each part of the block.
constexpr size_t fastmath_sqrt2to4 = 0;
constexpr size_t fastmath_sqrt1to2 = 32768;
constexpr size_t fastmath_sinetable = 0x10000;
constexpr size_t fastmath_halftofloat = 0x12000;
constexpr uint32_t sinetablesize = 8192;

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

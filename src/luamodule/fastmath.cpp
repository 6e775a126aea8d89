#include "fastmath.h"

#include <cstdlib>

namespace {

// Set once, on the first opening in any Lua state, and never released.
void* currentblock = nullptr;

// Asks numquil for its block; null when it gives none.
void* numquilblock(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "numquil");      // numquil
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  lua_getfield(L, -1, "getfastmathpointer");         // numquil fn
  lua_remove(L, -2);                                 // fn
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  if (lua_pcall(L, 0, 1, 0) != 0) {                  // result or error
    lua_pop(L, 1);
    return nullptr;
  }
  void* block = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  return block;
}

}  // namespace

void setfastmathpointer(void* block) { currentblock = block; }

void buildfastmath(void* block) {
  setfastmathpointer(block);
  fillfastmath(block);
}

uint32_t acquirefastmath(lua_State* L, bool ownblock) {
  if (currentblock) return 0;
  if (!ownblock) {
    if (void* block = numquilblock(L)) {
      setfastmathpointer(block);
      return 0;
    }
  }
  // Without memory no block is set; only the reformation frames need one.
  void* block = std::malloc(fastmathbytes);
  if (block) buildfastmath(block);
  return 1;
}

const void* fastmathpointer() { return currentblock; }

const float* sinetable() { return sinetableof(currentblock); }

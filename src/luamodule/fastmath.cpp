#include "fastmath.h"

#include <cstdlib>

namespace {

// Set once, on the first opening in any Lua state, and never released.
void* currentblock = nullptr;

// Inside a protected call, with a slot for the pointer at index 1: the
// look-ups run metamethods (a numquil reached through an __index on _G is
// found), and a strict _G or a raising metamethod must not break require.
int asknumquil(lua_State* L) {
  void** block = static_cast<void**>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_GLOBALSINDEX, "numquil");  // slot numquil
  if (!lua_istable(L, -1)) return 0;
  lua_getfield(L, -1, "getfastmathpointer");     // slot numquil fn
  if (!lua_isfunction(L, -1)) return 0;
  lua_call(L, 0, 1);                             // slot numquil result
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) *block = lua_touserdata(L, -1);
  return 0;
}

// Asks numquil for its block; null when it gives none or anything raises.
void* numquilblock(lua_State* L) {
  void* block = nullptr;
  if (lua_cpcall(L, asknumquil, &block) != 0) {
    lua_pop(L, 1);  // the error
    return nullptr;
  }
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

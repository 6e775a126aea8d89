// hull.init and hull.make, over the module's one hull state.
#include "classes.h"
#include "hull.h"
#include "luaconventions.h"

namespace {

// Process-wide: its buffers stay from one hull.init to the next; unloading
// the module releases whatever scratch it still holds.
hullstate hullgenerator;

// hull.init(vertexbegin, vertexend, stride, indexbegin, indexend)
int hull_init(lua_State* L) {
  if (lua_gettop(L) < 5)
    return raisemessage(L, "2 luserdata (ptrs) 1 int 2 luserdata (ptrs) required.");
  luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
  luaL_checktype(L, 2, LUA_TLIGHTUSERDATA);
  const int32_t stride = checkint32(L, 3);
  void* vertexbegin = lua_touserdata(L, 1);
  void* vertexend = lua_touserdata(L, 2);
  void* indexbegin = checkpointer(L, 4);
  void* indexend = checkpointer(L, 5);
  hullgenerator.hullinit(vertexbegin, vertexend, stride, indexbegin, indexend);
  return 0;  // (nothing)
}

// hull.make(volume, sizex, sizey, sizez [, blocksize [, bytespervoxel]])
//   -> true vertexcount indexcount | false
int hull_make(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 4) return raisemessage(L, "1 luserdata (ptr) 3 int [1 int] [1 int] required.");
  const void* volume = checkpointer(L, 1);
  const int32_t sizex = checkint32(L, 2);
  const int32_t sizey = checkint32(L, 3);
  const int32_t sizez = checkint32(L, 4);
  const int32_t blocksize = top > 4 ? checkint32(L, 5) : 8;
  const int32_t bytespervoxel = top > 5 ? checkint32(L, 6) : 1;
  hullgenerator.blocksize = blocksize;
  uint32_t vertexcount = 0, indexcount = 0;
  if (!hullgenerator.hullmake(volume, bytespervoxel, sizex, sizey, sizez, &vertexcount,
                              &indexcount)) {
    lua_pushboolean(L, 0);  // false
    return 1;
  }
  lua_pushboolean(L, 1);            // true
  lua_pushnumber(L, vertexcount);   // true vertexcount
  lua_pushnumber(L, indexcount);    // true vertexcount indexcount
  return 3;
}

}  // namespace

const luaL_Reg hullclass[] = {
    {"init", hull_init},
    {"make", hull_make},
    {nullptr, nullptr},
};

// hull.init and hull.make, over the module's one hull state.
#include <cstring>

#include "classes.h"
#include "hull.h"
#include "luaconventions.h"

namespace {

// Process-wide: its buffers stay from one hull.init to the next, unless
// the Lua state that gave them closes first; unloading the module releases
// whatever scratch it still holds.
hullstate hullgenerator;

// The buffers belong to the Lua state that gave them and are freed with it,
// while the hull state may outlive it (the module stays loaded, or another
// state holds it). Every init therefore leaves a numbered sentinel in its
// state's registry; collecting it, which closing the state does, drops the
// buffers when they are still those of its init. A state's next init
// replaces its sentinel, and a sentinel left by a raising init carries a
// number that no buffers ever get.
uint64_t initsnumbered = 0;
uint64_t bufferinit = 0;  // the number of the init whose buffers are held
// An address of this copy of the module: copies loaded side by side in one
// state keep their sentinels apart.
const char sentinelkey = 0;

// Scripts can reach this finaliser too: only a full userdata of a
// sentinel's size is read.
int hullsentinel_gc(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(uint64_t)) return 0;
  uint64_t init;
  std::memcpy(&init, lua_touserdata(L, 1), sizeof init);
  if (init == bufferinit) hullgenerator.hulldropbuffers();
  return 0;
}

// May raise a memory error; the registry then keeps the sentinel it had.
void putsentinel(lua_State* L, uint64_t init) {
  lua_pushlightuserdata(L, const_cast<char*>(&sentinelkey));                 // key
  *static_cast<uint64_t*>(lua_newuserdata(L, sizeof(uint64_t))) = init;       // key sentinel
  lua_createtable(L, 0, 1);                                                   // key sentinel mt
  lua_pushcfunction(L, hullsentinel_gc);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);                                                    // key sentinel
  lua_rawset(L, LUA_REGISTRYINDEX);                                           // (nothing)
}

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
  const uint64_t init = ++initsnumbered;
  putsentinel(L, init);
  hullgenerator.hullinit(vertexbegin, vertexend, stride, indexbegin, indexend);
  bufferinit = init;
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

#include "userdatabox.h"

namespace {
// Marks a block as one of this module's boxes ("QRBL").
constexpr uint32_t boxmagic = 0x4C425251;
}  // namespace

userdatabox* pushbox(lua_State* L, uint32_t kind, void* object) {
  // Stack: +1 (the new userdata).
  auto* box = static_cast<userdatabox*>(lua_newuserdata(L, sizeof(userdatabox)));
  box->magic = boxmagic;
  box->kind = kind;
  box->object = object;
  return box;
}

userdatabox* toboxat(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  if (lua_objlen(L, index) < sizeof(userdatabox)) return nullptr;
  // The marker alone does not tell a box: a script can write the marker and
  // a kind into another library's userdata (a host record's words), and any
  // pointer after them. Only the module's boxes carry its class metatable.
  if (!lua_getmetatable(L, index)) return nullptr;        // mt
  lua_getfield(L, LUA_REGISTRYINDEX, boxmetatable);       // mt boxmt
  const bool ours = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);                                          // (as on entry)
  return ours ? static_cast<userdatabox*>(lua_touserdata(L, index)) : nullptr;
}

void* unbox(const userdatabox* box, uint32_t kind) {
  if (!box || box->magic != boxmagic || box->kind != kind) return nullptr;
  return box->object;
}

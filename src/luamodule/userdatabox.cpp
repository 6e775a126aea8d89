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
  return static_cast<userdatabox*>(lua_touserdata(L, index));
}

void* unbox(const userdatabox* box, uint32_t kind) {
  if (!box || box->magic != boxmagic || box->kind != kind) return nullptr;
  return box->object;
}

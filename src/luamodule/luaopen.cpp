// The module opener, the module's one export.
#include <lua.hpp>

#include "classes.h"
#include "fastmath.h"
#include "modulepin.h"
#include "registerclass.h"

namespace {

const luaL_Reg libraryfunctions[] = {
    {"preintegrate", quorbel_preintegrate},
    {nullptr, nullptr},
};

// Sets lib[key] = value on the library table on top of the stack.
void setfield(lua_State* L, const char* key, const char* value) {
  lua_pushstring(L, key);
  lua_pushstring(L, value);
  lua_settable(L, -3);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_quorbel(lua_State* L) {
  // A block the module built is the process's for good, and so is the
  // module: Lua unloads C modules when a state closes, and a fresh load
  // would find no block and build another.
  if (acquirefastmath(L, false) == 1 && fastmathpointer())  // stack unchanged
    pinmodule(libraryfunctions);
  luaL_openlib(L, "quorbel", libraryfunctions, 0); // lib
  setfield(L, "_COPYRIGHT", "Copyright (C) 2026 The quorbel developers");
  setfield(L, "_DESCRIPTION", "Quorbel Helpers");
  setfield(L, "_VERSION", "1.0");
  registerclass(L, "vesseltree", vesseltreeclass);
  registerclass(L, "vesselcpr", vesselcprclass);
  registerclass(L, "hull", hullclass);
  registerclass(L, "vesseltf", vesseltfclass);
  return 1;
}

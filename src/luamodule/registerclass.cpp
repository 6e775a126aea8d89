#include "registerclass.h"

void registerclass(lua_State* L, const char* name, const luaL_Reg* list) {
  luaL_newmetatable(L, name);                      // lib mt
  lua_pushstring(L, "__index");                    // lib mt "__index"
  lua_newtable(L);                                 // lib mt "__index" methods
  lua_pushstring(L, "class");
  lua_pushstring(L, name);
  lua_rawset(L, -3);                               // methods.class = name
  for (const luaL_Reg* entry = list; entry->name; ++entry) {
    lua_pushstring(L, entry->name);
    lua_pushcclosure(L, entry->func, 0);           // lib mt "__index" methods key fn
    lua_rawset(L, entry->name[0] == '_' ? -5 : -3);
  }
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);                            // lib mt "__index" methods name methods
  lua_rawset(L, -6);                               // lib[name] = methods
  lua_rawset(L, -3);                               // mt.__index = methods
  lua_pop(L, 1);                                   // lib
}

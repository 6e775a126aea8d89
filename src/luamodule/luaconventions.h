// Conventions shared by every Lua function of the module: fixed messages,
// integer and float arguments taken from Lua numbers.
//
// Lua raises by longjmp: a binding takes all its arguments first, computes
// in a scope that holds no object with a destructor across a Lua call and
// lets no exception escape, then pushes its results or raises.
#pragma once

#include <lua.hpp>

#include <cstdint>

// Raises a fixed message, with no position prefix. Use as
// `return raisemessage(L, "...")`.
inline int raisemessage(lua_State* L, const char* message) {
  lua_pushstring(L, message);
  return lua_error(L);
}

// The low 32 bits of a Lua number truncated toward zero; NaN, infinities
// and numbers outside the signed 64-bit range give 0.
inline uint32_t integerbits(lua_Number x) {
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x)));
}

// Argument i as a 32-bit integer by the rule above (raises the Lua
// library's number error when it is not a number).
inline int32_t checkint32(lua_State* L, int i) {
  return static_cast<int32_t>(integerbits(luaL_checknumber(L, i)));
}
inline uint32_t checkuint32(lua_State* L, int i) { return integerbits(luaL_checknumber(L, i)); }

// Argument i as a single-precision float.
inline float checkfloat(lua_State* L, int i) { return static_cast<float>(luaL_checknumber(L, i)); }

// The optional spacing group at arguments first..first+2, taken only when
// the call reaches the last of them; 1, 1, 1 otherwise.
inline void takespacing(lua_State* L, int first, float* spacing) {
  spacing[0] = spacing[1] = spacing[2] = 1.0f;
  if (lua_gettop(L) < first + 2) return;
  for (int a = 0; a < 3; ++a) spacing[a] = checkfloat(L, first + a);
}

// Argument i as a light userdata (raises the Lua library's argument error
// for any other value).
inline void* checkpointer(lua_State* L, int i) {
  luaL_checktype(L, i, LUA_TLIGHTUSERDATA);
  return lua_touserdata(L, i);
}

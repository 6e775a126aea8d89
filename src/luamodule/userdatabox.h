// The full userdata that carries a native object into Lua.
#pragma once

#include <lua.hpp>

#include <cstdint>

enum boxkind : uint32_t { boxkind_vesseltree = 0 };

struct userdatabox {
  uint32_t magic;
  uint32_t kind;
  void* object;
};

// The registry name of the metatable every box carries (that of the class
// vesseltree, whose objects are the only boxes).
constexpr const char* boxmetatable = "vesseltree";

// Pushes a new box holding object; the caller sets its metatable
// (boxmetatable).
// May raise (memory error) like lua_newuserdata.
userdatabox* pushbox(lua_State* L, uint32_t kind, void* object);

// The box at a stack index: only a full userdata at least as large as a
// box and carrying boxmetatable is read; null for every other value.
// Leaves the stack as it was.
userdatabox* toboxat(lua_State* L, int index);

// The box's object when box is one of the module's boxes of that kind.
void* unbox(const userdatabox* box, uint32_t kind);

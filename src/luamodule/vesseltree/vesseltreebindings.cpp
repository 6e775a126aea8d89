// The class vesseltree: tree objects in Lua boxes of kind 0.
#include <cstring>
#include <new>

#include "classes.h"
#include "luaconventions.h"
#include "userdatabox.h"
#include "vesseltree.h"

namespace {

// The tree in argument 1, or null when it is not one of the module's
// vessel-tree boxes (or its tree was already freed).
vesseltree* totree(lua_State* L) {
  return static_cast<vesseltree*>(unbox(toboxat(L, 1), boxkind_vesseltree));
}

// vesseltree.__gc(tree): frees the tree and clears the box, so that a
// second call through a finaliser the script kept finds nothing.
int vesseltree_gc(lua_State* L) {
  userdatabox* box = toboxat(L, 1);
  vesseltree* tree = static_cast<vesseltree*>(unbox(box, boxkind_vesseltree));
  if (!tree) return 0;
  delete tree;
  box->object = nullptr;
  return 0;
}

// vesseltree.new(...) -> tree: arguments ignored.
int vesseltree_new(lua_State* L) {
  // The box comes first, so that a raising allocation leaks no tree.
  userdatabox* box = pushbox(L, boxkind_vesseltree, nullptr);  // box
  luaL_getmetatable(L, boxmetatable);                            // box mt
  lua_setmetatable(L, -2);                                       // box
  box->object = new (std::nothrow) vesseltree();
  if (!box->object) return raisemessage(L, "not enough memory");
  return 1;
}

// vesseltree.info(tree) -> linked, points, nodes; nothing for a non-tree.
int vesseltree_info(lua_State* L) {
  const vesseltree* tree = totree(L);
  if (!tree) return 0;
  lua_pushboolean(L, tree->linked);                      // linked
  lua_pushnumber(L, lua_Number(tree->points.size()));    // linked points
  lua_pushnumber(L, lua_Number(tree->nodes.size()));     // linked points nodes
  return 3;
}

// vesseltree.load(tree, text) -> read: the text up to its first zero byte.
// The text is taken before the tree is opened: turning a number into a
// string can run the collector, and a script's finaliser may free the tree
// then. Opening raises nothing, so a wrong text still raises first.
int vesseltree_load(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 2, &length);
  vesseltree* tree = totree(L);
  if (!tree) return raisemessage(L, "1 vesseltree 1 string required.");
  lua_pushboolean(L, parsetree(*tree, text, length));    // read
  return 1;
}

// vesseltree.link(tree) -> linked.
int vesseltree_link(lua_State* L) {
  vesseltree* tree = totree(L);
  if (!tree) return raisemessage(L, "1 vesseltree required.");
  lua_pushboolean(L, linktree(*tree));                   // linked
  return 1;
}

// vesseltree.pathto(tree, out, x, y, z [, sx, sy, sz]) -> length, offset;
// nothing when no path is written.
int vesseltree_pathto(lua_State* L) {
  const vesseltree* tree = totree(L);
  if (lua_gettop(L) < 5 || !tree)
    return raisemessage(L, "1 vesseltree 1 luserdata (scalararray3d ptr) 3 float [3 float] required.");
  const auto* out = static_cast<const scalararray*>(checkpointer(L, 2));
  const float q[3] = {checkfloat(L, 3), checkfloat(L, 4), checkfloat(L, 5)};
  float spacing[3];
  takespacing(L, 6, spacing);
  int32_t offset = 0;
  const int32_t length = pathtopoint(*tree, q, spacing, out, &offset);
  if (length < 0) return 0;
  lua_pushnumber(L, length);                             // length
  lua_pushnumber(L, offset);                             // length offset
  return 2;
}

}  // namespace

const luaL_Reg vesseltreeclass[] = {
    {"__gc", vesseltree_gc},     {"new", vesseltree_new},   {"info", vesseltree_info},
    {"load", vesseltree_load},   {"link", vesseltree_link}, {"pathto", vesseltree_pathto},
    {nullptr, nullptr},
};

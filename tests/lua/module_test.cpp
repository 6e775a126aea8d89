// The opener, the library table and the classes.
#include "userdatabox.h"
#include "luasurface.h"

TEST_F(LuaSurface, LibraryTableFields) {
  run(R"(
    local q = require "quorbel"
    expect_eq("1.0", q._VERSION)
    expect_eq("Quorbel Helpers", q._DESCRIPTION)
    expect_eq("string", type(q._COPYRIGHT))
    expect_eq("function", type(q.preintegrate))
    expect_eq(q, quorbel, "the global")
    expect_eq(q, package.loaded.quorbel, "the loaded entry")
    check_rows({"vesseltree", "vesselcpr", "hull", "vesseltf"}, function(name)
      expect_eq(name, q[name].class)
      expect_eq(q[name], debug.getregistry()[name].__index, "methods through __index")
    end)
    expect_eq(nil, q.vesseltree.__gc, "__gc lives in the metatable")
  )");
}

TEST_F(LuaSurface, OpeningTwiceInOneStateReusesTheTable) {
  run(R"(
    local q = require "quorbel"
    local methods = q.hull
    local open = package.loadlib(package.cpath:gsub("%?", "quorbel"), "luaopen_quorbel")
    local again = open()
    expect_eq(q, again)
    expect_eq(true, methods ~= again.hull, "a new methods table")
    expect_eq(again.hull, debug.getregistry().hull.__index)
    expect_eq("1.0", again._VERSION)
  )");
}

TEST_F(LuaSurface, GlobalThatIsNotATablePropagatesTheLuaError) {
  std::string message = error(R"(quorbel = 42; require "quorbel")");
  EXPECT_NE(message, "");
}

// Only a full userdata at least as large as a box and carrying the boxes'
// metatable is read as one, and only a box of the module with the wanted
// kind gives its object.
TEST_F(LuaSurface, UnboxRefusesEverythingButTheModulesBoxOfThatKind) {
  run(R"(require "quorbel")");
  int object = 0;
  userdatabox* box = pushbox(L, boxkind_vesseltree, &object);  // box
  luaL_getmetatable(L, boxmetatable);                           // box mt
  lua_setmetatable(L, -2);                                      // box
  lua_setglobal(L, "box");
  auto* otherkind = static_cast<userdatabox*>(lua_newuserdata(L, sizeof(userdatabox)));
  *otherkind = *box;
  otherkind->kind = boxkind_vesseltree + 1;
  luaL_getmetatable(L, boxmetatable);
  lua_setmetatable(L, -2);
  lua_setglobal(L, "otherkind");
  auto* nometatable = static_cast<userdatabox*>(lua_newuserdata(L, sizeof(userdatabox)));
  *nometatable = *box;  // a box's words, but not one of the module's boxes
  lua_setglobal(L, "nometatable");
  lua_pushlightuserdata(L, box);  // the bytes of a real box, as a light userdata
  lua_setglobal(L, "light");
  run(R"(
    other = host.buffer(64)   -- another library's userdata, first word not the marker
    small = newproxy()        -- a userdata smaller than a box
    number = 42
    text = "box"
  )");
  struct row {
    const char* global;
    void* expected;
  };
  const row rows[] = {
      {"box", &object},      {"otherkind", nullptr}, {"light", nullptr}, {"other", nullptr},
      {"small", nullptr},    {"number", nullptr},    {"text", nullptr},  {"nothing", nullptr},
      {"nometatable", nullptr},
  };
  for (const row& r : rows) {
    lua_getglobal(L, r.global);
    EXPECT_EQ(unbox(toboxat(L, -1), boxkind_vesseltree), r.expected) << r.global;
    lua_pop(L, 1);
  }
  EXPECT_EQ(unbox(nullptr, boxkind_vesseltree), nullptr);
  EXPECT_EQ(unbox(box, boxkind_vesseltree + 1), nullptr);
  EXPECT_EQ(lua_gettop(L), 0);
  box->object = nullptr;  // the box's finaliser must not free this object
}

// The opener, the library table and the classes.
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

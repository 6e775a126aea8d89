// The fast-math table taken from the sibling numquil or built: at the Lua
// surface through fresh copies of the module (its table pointer is set for
// good by a module's first opening), and at the acquisition itself.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fastmath.h"
#include "luasurface.h"

namespace {

// A copy of the built module under a directory of its own: loaded from
// there it is a new instance with no table yet. Nothing pins it: it stays
// loaded while a state holds it, or for good once it built its own table.
std::string freshmodule() {
  char dir[] = "/tmp/quorbel-fresh-XXXXXX";
  if (!mkdtemp(dir)) return "";
  const std::string path = std::string(dir) + "/quorbel.so";
  {
    std::ifstream from(QUORBEL_MODULE_DIR "/quorbel.so", std::ios::binary);
    std::ofstream to(path, std::ios::binary);
    to << from.rdbuf();
  }
  return dir;
}

// Whether the copy in dir is loaded in this process.
bool resident(const std::string& dir) {
  void* handle = dlopen((dir + "/quorbel.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Lua errors for undeclared globals, as a strict-globals guard raises them.
const std::string strictglobals =
    "setmetatable(_G, {__index = function(_, name) "
    "error(\"variable '\" .. name .. \"' is not declared\", 2) end})\n";

void removemodule(const std::string& dir) {
  unlink((dir + "/quorbel.so").c_str());
  rmdir(dir.c_str());
}

class Numquil : public LuaSurface {
 protected:
  // Runs chunk in a new state over a fresh module copy; a second state
  // over the same copy runs second.
  void runfresh(const std::string& chunk, const std::string& second = "") {
    const std::string dir = freshmodule();
    ASSERT_NE(dir, "");
    lua_State* first = openstate(dir);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(errorin(first, setup + chunk), "");
    if (!second.empty()) {
      lua_State* other = openstate(dir);
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(errorin(other, setup + second), "");
      lua_close(other);
    }
    lua_close(first);
    removemodule(dir);
  }
  const std::string setup = "calls = 0\n";
};

// A built block is the process's: the module keeps itself loaded with it.
// The sibling's block is the sibling's: a module that took it leaves with
// the last state that holds it, and asks again when it is loaded anew.
TEST_F(Numquil, TheModuleStaysLoadedOnlyWithABlockOfItsOwn) {
  struct row {
    const char* sibling;
    bool staysloaded;
  };
  for (const row& r : {row{"", true}, row{"host.installnumquil()", false}}) {
    SCOPED_TRACE(r.sibling);
    const std::string dir = freshmodule();
    ASSERT_NE(dir, "");
    lua_State* state = openstate(dir);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(errorin(state, std::string(r.sibling) + "\nrequire 'quorbel'"), "");
    EXPECT_TRUE(resident(dir));
    lua_close(state);
    EXPECT_EQ(resident(dir), r.staysloaded);
    removemodule(dir);
  }
}

// The look-ups run inside the protected call: a strict _G that would raise
// for an undeclared numquil still lets one through its __index be found.
TEST_F(Numquil, ANumquilBehindTheGlobalsIndexIsFound) {
  runfresh(R"lua(
    host.installnumquil()
    local sibling = numquil
    numquil = nil
    setmetatable(_G, {__index = function(_, name)
      if name == "numquil" then return sibling end
      error("variable '" .. name .. "' is not declared", 2)
    end})
    local before = host.numquilcalls()
    expect_eq("1.0", (require "quorbel")._VERSION)
    expect_eq(before + 1, host.numquilcalls(), "asked once")
  )lua", R"lua(
    host.installnumquil()
    local before = host.numquilcalls()
    require "quorbel"
    expect_eq(before, host.numquilcalls(), "the sibling's block serves the other state")
  )lua");
}

TEST_F(Numquil, ItsBlockIsTakenOnceAndLeftAlone) {
  runfresh(R"lua(
    local block = host.installnumquil()
    local before = host.numquilcalls()
    local q = require "quorbel"
    expect_eq("1.0", q._VERSION)
    expect_eq(before + 1, host.numquilcalls(), "asked once")
    for k = 0, 0x88000 - 4, 4 do
      if block:get("uint32", k) ~= 0 then error("the sibling's block was written at " .. k) end
    end
    local open = package.loadlib(package.cpath:gsub("%?", "quorbel"), "luaopen_quorbel")
    expect_eq(q, open())
    expect_eq(before + 1, host.numquilcalls(), "not asked when opened again")
  )lua", R"lua(
    host.installnumquil()
    local before = host.numquilcalls()
    require "quorbel"
    expect_eq(before, host.numquilcalls(), "not asked in another state")
  )lua");
}

TEST_F(Numquil, AnythingButAPointerLeavesTheModuleToBuildItsOwn) {
  const std::string siblings[] = {
      "numquil = {getfastmathpointer = function() calls = calls + 1; error('refused') end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1; error({}) end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1; return 42 end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1; return {} end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1 end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1; return host.buffer(4) end}",
      "numquil = {getfastmathpointer = 'not a function'}",
      "numquil = {}",
      "numquil = function() calls = calls + 1 end",
      "numquil = 'a string'",
      "numquil = setmetatable({}, {__index = function() error('no such field') end})",
      strictglobals,
  };
  for (const std::string& sibling : siblings) {
    SCOPED_TRACE(sibling);
    const bool asked = sibling.find("getfastmathpointer = function") != std::string::npos;
    runfresh(sibling + R"lua(
      local q = require "quorbel"
      expect_eq("Quorbel Helpers", q._DESCRIPTION)
      expect_eq(q, quorbel)
      expect_eq()lua" + std::string(asked ? "1" : "0") + R"lua(, calls, "calls of the sibling")
    )lua", R"lua(
      host.installnumquil()
      local before = host.numquilcalls()
      require "quorbel"
      expect_eq(before, host.numquilcalls(), "the built block serves every later opening")
    )lua");
  }
}

// The acquisition itself, through the library's own copy of the pointer.
class Acquire : public LuaSurface {
 protected:
  void TearDown() override {
    setfastmathpointer(nullptr);
    LuaSurface::TearDown();
  }
  // Runs setup, then acquires with sentinels on the stack that must stay.
  uint32_t acquire(const std::string& setupchunk, bool ownblock = false) {
    setfastmathpointer(nullptr);
    EXPECT_EQ(error("calls = 0\n" + setupchunk), "");
    lua_pushnumber(L, 1);
    lua_pushstring(L, "two");
    lua_pushboolean(L, 1);
    const int top = lua_gettop(L);
    const uint32_t result = acquirefastmath(L, ownblock);
    EXPECT_EQ(lua_gettop(L), top) << "stack changed";
    EXPECT_EQ(lua_toboolean(L, -1), 1);
    EXPECT_STREQ(lua_tostring(L, -2), "two");
    EXPECT_EQ(lua_tonumber(L, -3), 1.0);
    lua_settop(L, 0);
    return result;
  }
  int calls() {
    lua_getglobal(L, "calls");
    const int n = int(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return n;
  }
  // A block the module built: filled, and released here since the test
  // resets the pointer.
  void expectbuiltblock() {
    ASSERT_NE(fastmathpointer(), nullptr);
    EXPECT_EQ(sinetable()[2048], 1.0f);
    std::free(const_cast<void*>(fastmathpointer()));
  }
};

TEST_F(Acquire, FromTheSibling) {
  EXPECT_EQ(acquire("block = host.installnumquil(); blockptr = block:ptr()"), 0u);
  lua_getglobal(L, "blockptr");
  EXPECT_EQ(fastmathpointer(), lua_touserdata(L, -1));
  lua_pop(L, 1);
  // Once set, nothing is asked again.
  const std::string counted = "numquil = {getfastmathpointer = function() calls = calls + 1 end}";
  EXPECT_EQ(error("calls = 0\n" + counted), "");
  EXPECT_EQ(acquirefastmath(L, false), 0u);
  EXPECT_EQ(calls(), 0);
}

TEST_F(Acquire, BuildsItsOwnWhenTheSiblingGivesNoPointer) {
  const std::string siblings[] = {
      "",
      "numquil = {getfastmathpointer = function() calls = calls + 1; error('refused') end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1; return 42 end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1; return {} end}",
      "numquil = {getfastmathpointer = function() calls = calls + 1 end}",
      "numquil = function() calls = calls + 1 end",
      "numquil = 'a string'",
      "numquil = setmetatable({}, {__index = function() error('no such field') end})",
      // Last: the guard stays on this state's globals.
      "numquil = nil\n" + strictglobals,
  };
  for (const std::string& sibling : siblings) {
    SCOPED_TRACE(sibling);
    EXPECT_EQ(acquire(sibling), 1u);
    EXPECT_EQ(calls(), sibling.find("getfastmathpointer") != std::string::npos ? 1 : 0);
    expectbuiltblock();
  }
}

TEST_F(Acquire, TheFlagBuildsWithoutAsking) {
  EXPECT_EQ(acquire("numquil = {getfastmathpointer = function() calls = calls + 1; return host.buffer(8):ptr() end}",
                    true),
            1u);
  EXPECT_EQ(calls(), 0);
  expectbuiltblock();
}

}  // namespace

/*
 * Gives each test its own Lua state and turns errors raised in Lua chunks into strings or test
 * failures. A state is opened on a module directory and then runs the prelude, so the expect
 * helpers are globals there before a test's first chunk. Chunks go through errorin, which loads
 * and calls them in protected mode and leaves the stack at the height it found.
 */
#include "luasurface.h"

#include "hostlib.h"

namespace {

// Errors are raised at level 2, so a message carries the position of the helper's caller.
// expect_results calls f twice, first to count the results with trailing nils included, then to
// collect them, so f must give the same results both times.
const char* const prelude = R"(
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
local function same(a, b) return a == b or (a ~= a and b ~= b) end

function expect_eq(expected, actual, what)
  if not same(expected, actual) then
    error(string.format("%sexpected %s, got %s", what and (what .. ": ") or "",
                        show(expected), show(actual)), 2)
  end
end

function expect_near(expected, actual, tolerance, what)
  if type(actual) ~= "number" or math.abs(expected - actual) > tolerance then
    error(string.format("%sexpected %s within %s, got %s", what and (what .. ": ") or "",
                        show(expected), show(tolerance), show(actual)), 2)
  end
end

function expect_error(message, f, ...)
  local ok, err = pcall(f, ...)
  if ok then error("expected the error " .. show(message) .. ", got none", 2) end
  if err ~= message then
    error("expected the error " .. show(message) .. ", got " .. show(err), 2)
  end
end

function expect_results(expected, f, ...)
  local got = {n = select("#", f(...)), f(...)}
  local n = expected.n or #expected
  if got.n ~= n then error(string.format("expected %d results, got %d", n, got.n), 2) end
  for i = 1, n do
    if not same(expected[i], got[i]) then
      error(string.format("result %d: expected %s, got %s", i, show(expected[i]), show(got[i])), 2)
    end
  end
end

function check_rows(rows, f)
  for i, row in ipairs(rows) do
    local ok, err = pcall(f, row)
    if not ok then error(string.format("row %d: %s", i, tostring(err)), 2) end
  end
end
)";

}  // namespace

void LuaSurface::SetUp() {
  L = openstate(QUORBEL_MODULE_DIR);
  ASSERT_NE(L, nullptr);
}

lua_State* LuaSurface::openstate(const std::string& moduledir) {
  lua_State* state = newhoststate(moduledir.c_str());
  // A state whose prelude fails is closed here, so the caller gets either a state with the helpers
  // or null.
  if (state && errorin(state, prelude) != "") {
    lua_close(state);
    state = nullptr;
  }
  return state;
}

void LuaSurface::TearDown() {
  if (L) lua_close(L);
  L = nullptr;
}

std::string LuaSurface::error(const std::string& chunk) { return errorin(L, chunk); }

std::string LuaSurface::errorin(lua_State* state, const std::string& chunk) {
  std::string message;
  if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "=test") != 0 ||
      lua_pcall(state, 0, 0, 0) != 0) {
    // The text is copied before the pop, because Lua may free the string once it has left the
    // stack.
    message = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(error object is not a string)";
    lua_pop(state, 1);
  }
  return message;
}

void LuaSurface::run(const std::string& chunk) {
  std::string message = error(chunk);
  EXPECT_EQ(message, "") << "the chunk raised an error";
}

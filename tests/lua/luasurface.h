// A Lua 5.1 state of the stand-in host for tests of the module's Lua
// surface: the standard libraries, `host`, and require "quorbel" loading
// the built module. A prelude gives the chunks these helpers:
//
//   expect_eq(expected, actual [, what])   exact equality (NaN equals NaN)
//   expect_near(expected, actual, tolerance [, what])
//   expect_error(message, f, ...)          f(...) raises exactly message
//   expect_results(expected, f, ...)       f(...) returns exactly the list
//                                          in the table expected (n = count)
//   check_rows(rows, f)                    f(row) for every row, with the
//                                          row's index in failure messages
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

class LuaSurface : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a chunk; a raised error fails the test with its message.
  void run(const std::string& chunk);
  // Runs a chunk and gives the error it raised ("" when none).
  std::string error(const std::string& chunk);
  // The same in another state.
  static std::string errorin(lua_State* state, const std::string& chunk);
  // A host state with the prelude whose require finds quorbel.so in
  // moduledir; null when it cannot be made.
  static lua_State* openstate(const std::string& moduledir);

  lua_State* L = nullptr;
};

-- Builds and installs the module with CMake, without the tests, the
-- stand-in host and the main job: luarocks make (offline, from this folder).
rockspec_format = "3.0"
package = "quorbel"
version = "1.0-1"
source = {
  url = "file://.",
}
description = {
  summary = "Volume-rendering helpers for Lua 5.1 hosts (Quorbel Helpers)",
  detailed = [[
    Pre-integration tables, hull meshes, vessel trees, label keypoints and
    curved-planar-reformation geometry, computed in place on the host's
    records, over a library of typed scalar arrays.
  ]],
}
dependencies = {
  "lua >= 5.1, < 5.2",
}
build = {
  type = "cmake",
  variables = {
    CMAKE_BUILD_TYPE = "Release",
    CMAKE_INSTALL_PREFIX = "$(PREFIX)",
    QUORBEL_TESTS = "OFF",
    QUORBEL_LUA_INCLUDE_DIR = "$(LUA_INCDIR)",
    QUORBEL_INSTALL_LIBDIR = "$(LIBDIR)",
  },
}

// quorbelhost: the stand-in host. Runs a Lua script in a state with the
// standard libraries and `host`, where require "quorbel" loads the built
// module through package.cpath.
//
//   quorbelhost [--module-dir DIR] script.lua [arguments...]
#include <cstdio>
#include <cstring>
#include <string>

#include "hostlib.h"

namespace {

std::string executabledir(const char* argv0) {
  std::string path = argv0;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  std::string moduledir = executabledir(argv[0]);
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--module-dir") == 0) {
    moduledir = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--module-dir DIR] script.lua [arguments...]\n", argv[0]);
    return 2;
  }
  lua_State* L = newhoststate(moduledir.c_str());
  if (!L) {
    std::fprintf(stderr, "cannot create a Lua state\n");
    return 1;
  }
  // The script's arguments, as the standalone interpreter gives them.
  lua_newtable(L);
  for (int i = first; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - first);
  }
  lua_setglobal(L, "arg");
  int status = luaL_loadfile(L, argv[first]);
  if (status == 0) {
    for (int i = first + 1; i < argc; ++i) lua_pushstring(L, argv[i]);
    status = lua_pcall(L, argc - first - 1, 0, 0);
  }
  if (status != 0) std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_close(L);
  return status == 0 ? 0 : 1;
}

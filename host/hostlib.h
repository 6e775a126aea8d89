// The stand-in host's `host` library: host-owned storage for scripts.
//
//   host.buffer(bytes [, alignment [, misalign]])  raw zeroed storage
//   host.array(type, vectordim, count, stride [, alignment [, misalign]])
//                                                  a record over storage of
//                                                  exactly its footprint
//   host.volume(type, vectordim, sizex, sizey, sizez)
//                                                  a compact scalararray3d
//   host.record(buffer, byteoffset, type, vectordim, count, stride
//               [, sizex, sizey, sizez])           a record over a buffer
//   host.floatbits(x), host.bitsfloat(u)           float <-> its bits
//   host.installnumquil()                          global numquil stand-in
//   host.numquilcalls()                            calls of its function
//
// Types are given by name ("float", "int8", ..., "uint32") or number.
// Buffers: buf:ptr([byteoffset]), buf:size(), buf:get(type, byteoffset),
// buf:set(type, byteoffset, value), buf:fill(byte).
// Records: rec:ptr() (the record), rec:data(), rec:buffer(), rec:get(k),
// rec:set(k, value) (scalar k from data, in the record's type),
// rec:field(name), rec:setfield(name, value) (the record's words).
// A record keeps its buffer alive; a buffer whose storage was freed (its
// finaliser called by a script) raises "buffer freed" instead of handing
// out pointers or scalars.
#pragma once

#include <lua.hpp>

// Opens the library as the global `host`; leaves it on the stack.
int luaopen_host(lua_State* L);

// The Lua state of a stand-in host: standard libraries, `host`, and a
// package.cpath that finds quorbel.so in moduledir.
lua_State* newhoststate(const char* moduledir);

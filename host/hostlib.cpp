#include "hostlib.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checkedsize.h"
#include "contscalararray.h"

namespace {

const char* const buffermeta = "host.buffer";
const char* const recordmeta = "host.record";
const char* const typenames[] = {"float", "int8", "uint8", "int16", "uint16", "int32", "uint32",
                                 nullptr};
const uint32_t bytesof[] = {4, 1, 1, 2, 2, 4, 4};

struct hostbuffer {
  void* block;  // what was allocated and is freed with the buffer; null
                // for storage that outlives every buffer
  char* base;   // first byte the scripts see
  size_t size;
};

// A record keeps its buffer alive through its environment table, so that
// the storage lives as long as anything can still reach the record.
struct hostrecord {
  scalararray3d record;
};

int numquilcalls = 0;

uint32_t checktype(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TNUMBER) {
    lua_Number t = lua_tonumber(L, i);
    if (t >= 0 && t < 7 && t == std::floor(t)) return static_cast<uint32_t>(t);
    luaL_argerror(L, i, "scalar type 0 to 6 expected");
  }
  return static_cast<uint32_t>(luaL_checkoption(L, i, nullptr, typenames));
}

// Sizes and offsets from Lua numbers: whole, non-negative, below 2^53.
// They are 64-bit whatever the target: a size past the address space is
// refused where it is used, not cut to its low bits.
uint64_t checksize(lua_State* L, int i) {
  lua_Number n = luaL_checknumber(L, i);
  if (!(n >= 0 && n < 9007199254740992.0 && n == std::floor(n))) luaL_argerror(L, i, "size expected");
  return static_cast<uint64_t>(n);
}

uint32_t checkword(lua_State* L, int i) {
  lua_Number n = luaL_checknumber(L, i);
  if (!(n >= 0 && n <= 4294967295.0 && n == std::floor(n))) luaL_argerror(L, i, "u32 expected");
  return static_cast<uint32_t>(n);
}

hostbuffer* newbuffer(lua_State* L, uint64_t size, uint64_t alignment, uint64_t misalign) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) luaL_error(L, "alignment must be a power of two");
  // More than the address space holds cannot be had.
  if (checkedsize(size) + misalign + 1 > SIZE_MAX || alignment > SIZE_MAX) luaL_error(L, "out of memory");
  auto* buf = static_cast<hostbuffer*>(lua_newuserdata(L, sizeof(hostbuffer)));
  buf->block = nullptr;
  buf->base = nullptr;
  buf->size = size;
  luaL_getmetatable(L, buffermeta);
  lua_setmetatable(L, -2);
  // Exactly the asked bytes past the misalignment, so that a sanitizer
  // catches any access beyond them.
  void* block = nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (posix_memalign(&block, size_t(alignment), size + misalign + (size + misalign == 0)) != 0)
    luaL_error(L, "out of memory");
  std::memset(block, 0, size + misalign);
  buf->block = block;
  buf->base = static_cast<char*>(block) + misalign;
  return buf;
}

hostbuffer* checkbuffer(lua_State* L, int i) {
  return static_cast<hostbuffer*>(luaL_checkudata(L, i, buffermeta));
}

// A buffer whose storage is still there: a script may call the finaliser
// itself, and a finaliser may reach a buffer that was already finalised.
hostbuffer* livebuffer(lua_State* L, int i) {
  hostbuffer* buf = checkbuffer(L, i);
  if (!buf->base) luaL_error(L, "buffer freed");
  return buf;
}

hostrecord* checkrecord(lua_State* L, int i) {
  return static_cast<hostrecord*>(luaL_checkudata(L, i, recordmeta));
}

// Reads or writes one scalar of a type at a byte offset, inside the buffer.
char* scalarat(lua_State* L, hostbuffer* buf, checkedsize offset, uint32_t type) {
  if (offset + bytesof[type] > buf->size) luaL_error(L, "access outside the buffer");
  return buf->base + offset.value();
}

void pushscalar(lua_State* L, const char* at, uint32_t type) {
  switch (type) {
    case type_float: { float v; std::memcpy(&v, at, 4); lua_pushnumber(L, v); break; }
    case type_int8: { int8_t v; std::memcpy(&v, at, 1); lua_pushnumber(L, v); break; }
    case type_uint8: { uint8_t v; std::memcpy(&v, at, 1); lua_pushnumber(L, v); break; }
    case type_int16: { int16_t v; std::memcpy(&v, at, 2); lua_pushnumber(L, v); break; }
    case type_uint16: { uint16_t v; std::memcpy(&v, at, 2); lua_pushnumber(L, v); break; }
    case type_int32: { int32_t v; std::memcpy(&v, at, 4); lua_pushnumber(L, v); break; }
    default: { uint32_t v; std::memcpy(&v, at, 4); lua_pushnumber(L, v); break; }
  }
}

// Integers are stored modulo 2^width; floats are rounded to single.
void storescalar(lua_State* L, char* at, uint32_t type, int valueindex) {
  lua_Number n = luaL_checknumber(L, valueindex);
  if (type == type_float) {
    float v = static_cast<float>(n);
    std::memcpy(at, &v, 4);
    return;
  }
  if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0 && n == std::floor(n)))
    luaL_argerror(L, valueindex, "integer expected");
  uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(n));
  std::memcpy(at, &bits, bytesof[type]);  // little-endian low bytes
}

int host_buffer(lua_State* L) {
  uint64_t size = checksize(L, 1);
  uint64_t alignment = lua_gettop(L) >= 2 ? checksize(L, 2) : 16;
  uint64_t misalign = lua_gettop(L) >= 3 ? checksize(L, 3) : 0;
  newbuffer(L, size, alignment, misalign);
  return 1;
}

// Pushes a record object over the buffer at stack index bufferindex.
hostrecord* pushrecord(lua_State* L, int bufferindex, uint64_t offset, uint32_t type,
                       uint32_t vectordim, uint32_t count, uint32_t stride) {
  hostbuffer* buf = livebuffer(L, bufferindex);
  if (offset > buf->size) luaL_error(L, "offset outside the buffer");
  auto* rec = static_cast<hostrecord*>(lua_newuserdata(L, sizeof(hostrecord)));  // rec
  rec->record = scalararray3d{{type, vectordim, count, stride, buf->base + offset}, 0, 0, 0};
  luaL_getmetatable(L, recordmeta);
  lua_setmetatable(L, -2);
  lua_createtable(L, 1, 0);                                                      // rec env
  lua_pushvalue(L, bufferindex);
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, -2);                                                            // rec
  return rec;
}

// Bytes of a record's storage; raises when they reach 2^53 (sizes of
// 32-bit words multiply past 64 bits).
uint64_t footprint(lua_State* L, uint32_t type, uint32_t vectordim, uint32_t count, uint32_t stride) {
  if (count == 0) return 0;
  const checkedsize bytes = (checkedsize(count - 1) * stride + vectordim) * bytesof[type];
  if (bytes >= uint64_t(1) << 53) luaL_error(L, "array too large");
  return bytes.value();
}

int host_array(lua_State* L) {
  uint32_t type = checktype(L, 1);
  uint32_t vectordim = checkword(L, 2);
  uint32_t count = checkword(L, 3);
  uint32_t stride = checkword(L, 4);
  uint64_t alignment = lua_gettop(L) >= 5 ? checksize(L, 5) : 16;
  uint64_t misalign = lua_gettop(L) >= 6 ? checksize(L, 6) : 0;
  newbuffer(L, footprint(L, type, vectordim, count, stride), alignment, misalign);
  pushrecord(L, lua_gettop(L), 0, type, vectordim, count, stride);
  return 1;
}

int host_volume(lua_State* L) {
  uint32_t type = checktype(L, 1);
  uint32_t vectordim = checkword(L, 2);
  uint32_t sizes[3] = {checkword(L, 3), checkword(L, 4), checkword(L, 5)};
  // Three 32-bit sizes multiply past 64 bits.
  const checkedsize count = checkedsize(sizes[0]) * sizes[1] * sizes[2];
  if (count > 0xFFFFFFFFu) luaL_error(L, "volume too large");
  const uint32_t vectors = uint32_t(count.value());
  newbuffer(L, footprint(L, type, vectordim, vectors, vectordim), 16, 0);
  hostrecord* rec = pushrecord(L, lua_gettop(L), 0, type, vectordim, vectors, vectordim);
  rec->record.sizex = sizes[0];
  rec->record.sizey = sizes[1];
  rec->record.sizez = sizes[2];
  return 1;
}

int host_record(lua_State* L) {
  livebuffer(L, 1);
  uint64_t offset = checksize(L, 2);
  uint32_t type = checktype(L, 3);
  uint32_t vectordim = checkword(L, 4);
  uint32_t count = checkword(L, 5);
  uint32_t stride = checkword(L, 6);
  uint32_t sizes[3] = {0, 0, 0};
  if (lua_gettop(L) >= 9)
    for (int a = 0; a < 3; ++a) sizes[a] = checkword(L, 7 + a);
  hostrecord* rec = pushrecord(L, 1, offset, type, vectordim, count, stride);
  rec->record.sizex = sizes[0];
  rec->record.sizey = sizes[1];
  rec->record.sizez = sizes[2];
  return 1;
}

int host_floatbits(lua_State* L) {
  float f = static_cast<float>(luaL_checknumber(L, 1));
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  lua_pushnumber(L, bits);
  return 1;
}

int host_bitsfloat(lua_State* L) {
  uint32_t bits = checkword(L, 1);
  float f;
  std::memcpy(&f, &bits, 4);
  lua_pushnumber(L, f);
  return 1;
}

int numquil_getfastmathpointer(lua_State* L) {
  ++numquilcalls;
  lua_pushlightuserdata(L, lua_touserdata(L, lua_upvalueindex(1)));
  return 1;
}

// The sibling's block must stay valid as long as the module is loaded,
// which may outlast the Lua state: it lives for the rest of the process.
int host_installnumquil(lua_State* L) {
  static void* const block = std::calloc(1, 0x88000);
  if (!block) return luaL_error(L, "out of memory");
  auto* buf = static_cast<hostbuffer*>(lua_newuserdata(L, sizeof(hostbuffer)));  // buf
  buf->block = nullptr;
  buf->base = static_cast<char*>(block);
  buf->size = 0x88000;
  luaL_getmetatable(L, buffermeta);
  lua_setmetatable(L, -2);
  lua_newtable(L);                                    // buf numquil
  lua_pushlightuserdata(L, block);
  lua_pushcclosure(L, numquil_getfastmathpointer, 1);
  lua_setfield(L, -2, "getfastmathpointer");
  lua_setglobal(L, "numquil");                        // buf
  return 1;
}

int host_numquilcalls(lua_State* L) {
  lua_pushnumber(L, numquilcalls);
  return 1;
}

int buffer_ptr(lua_State* L) {
  hostbuffer* buf = livebuffer(L, 1);
  uint64_t offset = lua_gettop(L) >= 2 ? checksize(L, 2) : 0;
  if (offset > buf->size) luaL_error(L, "offset outside the buffer");
  lua_pushlightuserdata(L, buf->base + offset);
  return 1;
}

int buffer_size(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(checkbuffer(L, 1)->size));
  return 1;
}

int buffer_get(lua_State* L) {
  hostbuffer* buf = livebuffer(L, 1);
  uint32_t type = checktype(L, 2);
  pushscalar(L, scalarat(L, buf, checksize(L, 3), type), type);
  return 1;
}

int buffer_set(lua_State* L) {
  hostbuffer* buf = livebuffer(L, 1);
  uint32_t type = checktype(L, 2);
  storescalar(L, scalarat(L, buf, checksize(L, 3), type), type, 4);
  return 0;
}

int buffer_fill(lua_State* L) {
  hostbuffer* buf = livebuffer(L, 1);
  std::memset(buf->base, static_cast<int>(checkword(L, 2) & 0xFF), buf->size);
  return 0;
}

int buffer_gc(lua_State* L) {
  hostbuffer* buf = checkbuffer(L, 1);
  std::free(buf->block);
  buf->block = nullptr;
  buf->base = nullptr;
  buf->size = 0;
  return 0;
}

// The buffer of the record at stack index i, pushed; raises when its
// storage is gone.
hostbuffer* recordbuffer(lua_State* L, int i) {
  lua_getfenv(L, i);     // env
  lua_rawgeti(L, -1, 1);  // env buf
  lua_remove(L, -2);      // buf
  return livebuffer(L, -1);
}

// Byte offset of scalar k of the record's data inside its buffer.
checkedsize scalaroffset(lua_State* L, hostrecord* rec, hostbuffer* buf, int kindex) {
  const uint64_t k = checksize(L, kindex);
  const uint64_t start = static_cast<char*>(rec->record.array.data) - buf->base;
  return checkedsize(k) * bytesof[rec->record.array.type % 7] + start;
}

// The record's pointers are handed out only while its storage is there.
int record_ptr(lua_State* L) {
  hostrecord* rec = checkrecord(L, 1);
  recordbuffer(L, 1);
  lua_pushlightuserdata(L, &rec->record);
  return 1;
}

int record_data(lua_State* L) {
  hostrecord* rec = checkrecord(L, 1);
  recordbuffer(L, 1);
  lua_pushlightuserdata(L, rec->record.array.data);
  return 1;
}

int record_buffer(lua_State* L) {
  checkrecord(L, 1);
  recordbuffer(L, 1);
  return 1;
}

int record_get(lua_State* L) {
  hostrecord* rec = checkrecord(L, 1);
  hostbuffer* buf = recordbuffer(L, 1);
  uint32_t type = rec->record.array.type % 7;
  pushscalar(L, scalarat(L, buf, scalaroffset(L, rec, buf, 2), type), type);
  return 1;
}

int record_set(lua_State* L) {
  hostrecord* rec = checkrecord(L, 1);
  hostbuffer* buf = recordbuffer(L, 1);
  uint32_t type = rec->record.array.type % 7;
  storescalar(L, scalarat(L, buf, scalaroffset(L, rec, buf, 2), type), type, 3);
  return 0;
}

const char* const fieldnames[] = {"type", "vectordim", "count", "stride", "sizex", "sizey", "sizez", nullptr};

uint32_t* recordfield(lua_State* L, hostrecord* rec, int i) {
  switch (luaL_checkoption(L, i, nullptr, fieldnames)) {
    case 0: return &rec->record.array.type;
    case 1: return &rec->record.array.vectordim;
    case 2: return &rec->record.array.count;
    case 3: return &rec->record.array.stride;
    case 4: return &rec->record.sizex;
    case 5: return &rec->record.sizey;
    default: return &rec->record.sizez;
  }
}

int record_field(lua_State* L) {
  lua_pushnumber(L, *recordfield(L, checkrecord(L, 1), 2));
  return 1;
}

int record_setfield(lua_State* L) {
  *recordfield(L, checkrecord(L, 1), 2) = checkword(L, 3);
  return 0;
}

void newclass(lua_State* L, const char* name, const luaL_Reg* methods) {
  luaL_newmetatable(L, name);
  lua_newtable(L);
  luaL_register(L, nullptr, methods);
  lua_setfield(L, -2, "__index");
  for (const luaL_Reg* m = methods; m->name; ++m) {
    if (std::strcmp(m->name, "__gc") == 0) {
      lua_pushcfunction(L, m->func);
      lua_setfield(L, -2, "__gc");
    }
  }
  lua_pop(L, 1);
}

}  // namespace

int luaopen_host(lua_State* L) {
  static const luaL_Reg buffermethods[] = {
      {"ptr", buffer_ptr}, {"size", buffer_size}, {"get", buffer_get}, {"set", buffer_set},
      {"fill", buffer_fill}, {"__gc", buffer_gc}, {nullptr, nullptr}};
  static const luaL_Reg recordmethods[] = {
      {"ptr", record_ptr}, {"data", record_data}, {"buffer", record_buffer},
      {"get", record_get}, {"set", record_set}, {"field", record_field},
      {"setfield", record_setfield}, {nullptr, nullptr}};
  static const luaL_Reg functions[] = {
      {"buffer", host_buffer}, {"array", host_array}, {"volume", host_volume},
      {"record", host_record}, {"floatbits", host_floatbits}, {"bitsfloat", host_bitsfloat},
      {"installnumquil", host_installnumquil}, {"numquilcalls", host_numquilcalls},
      {nullptr, nullptr}};
  newclass(L, buffermeta, buffermethods);
  newclass(L, recordmeta, recordmethods);
  luaL_register(L, "host", functions);
  return 1;
}

lua_State* newhoststate(const char* moduledir) {
  lua_State* L = luaL_newstate();
  if (!L) return nullptr;
  luaL_openlibs(L);
  luaopen_host(L);
  lua_pop(L, 1);
  lua_getglobal(L, "package");
  std::string cpath = std::string(moduledir) + "/?.so";
  lua_pushstring(L, cpath.c_str());
  lua_setfield(L, -2, "cpath");
  lua_pop(L, 1);
  return L;
}

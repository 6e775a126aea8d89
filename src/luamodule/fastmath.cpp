#include "fastmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Set once, on the first opening in any Lua state, and never released.
void* currentblock = nullptr;

float floatfrombits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t sqrtmantissa(uint32_t bits) {
  float root = std::sqrt(floatfrombits(bits));
  uint32_t rootbits;
  std::memcpy(&rootbits, &root, sizeof rootbits);
  return rootbits & 0x7FFFFF;
}

// Half-precision pattern to float with the exponent rebased; only the
// zero pattern is special.
uint32_t halfbits(uint32_t h) {
  if (h == 0) return 0;
  return ((h & 0x8000) << 16) | ((((h >> 10) & 0x1F) + 112) << 23) | ((h & 0x3FF) << 13);
}

// Asks numquil for its block; null when it gives none.
void* numquilblock(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "numquil");      // numquil
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  lua_getfield(L, -1, "getfastmathpointer");         // numquil fn
  lua_remove(L, -2);                                 // fn
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  if (lua_pcall(L, 0, 1, 0) != 0) {                  // result or error
    lua_pop(L, 1);
    return nullptr;
  }
  void* block = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  return block;
}

}  // namespace

void setfastmathpointer(void* block) { currentblock = block; }

void buildfastmath(void* block) {
  setfastmathpointer(block);
  uint32_t* words = static_cast<uint32_t*>(block);
  for (uint32_t i = 0; i < 32768; ++i) {
    words[fastmath_sqrt1to2 + i] = sqrtmantissa(0x3F800000u | (i << 8));
    words[fastmath_sqrt2to4 + i] = sqrtmantissa(0x40000000u | (i << 8));
  }
  // The step comes from 2 pi rounded to single precision.
  const double step = double(float(2.0 * M_PI)) / 8192.0;
  float* sine = reinterpret_cast<float*>(words + fastmath_sinetable);
  for (uint32_t i = 0; i < sinetablesize; ++i) sine[i] = static_cast<float>(std::sin(i * step));
  for (uint32_t h = 0; h < 65536; ++h) words[fastmath_halftofloat + h] = halfbits(h);
}

uint32_t acquirefastmath(lua_State* L, bool ownblock) {
  if (currentblock) return 0;
  if (!ownblock) {
    if (void* block = numquilblock(L)) {
      setfastmathpointer(block);
      return 0;
    }
  }
  // Without memory no block is set; only the reformation frames need one.
  void* block = std::malloc(fastmathbytes);
  if (block) buildfastmath(block);
  return 1;
}

const void* fastmathpointer() { return currentblock; }

const float* sinetable() {
  if (!currentblock) return nullptr;
  return reinterpret_cast<const float*>(static_cast<const uint32_t*>(currentblock) +
                                        fastmath_sinetable);
}

// The host's 32-byte lit vertex, and how the reformation meshes store
// normals and colours into it. The records lie in host storage of any
// alignment, so fields are written through byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contscalararray.h"
#include "cprvector.h"
#include "floattoint.h"

struct vertex32lit {
  float u;
  float v;
  int16_t nx;
  int16_t ny;
  int16_t nz;
  uint8_t unwritten[2];  // the host's; never written by the module
  float x;
  float y;
  float z;
  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint8_t a;
};

static_assert(sizeof(vertex32lit) == 32 && offsetof(vertex32lit, u) == 0 &&
                  offsetof(vertex32lit, v) == 4 && offsetof(vertex32lit, nx) == 8 &&
                  offsetof(vertex32lit, ny) == 10 && offsetof(vertex32lit, nz) == 12 &&
                  offsetof(vertex32lit, x) == 16 && offsetof(vertex32lit, y) == 20 &&
                  offsetof(vertex32lit, z) == 24 && offsetof(vertex32lit, r) == 28 &&
                  offsetof(vertex32lit, g) == 29 && offsetof(vertex32lit, b) == 30 &&
                  offsetof(vertex32lit, a) == 31,
              "vertex32lit layout is shared with the host");

// Vertex i of the storage at vertices.
inline char* vertexat(void* vertices, uint64_t i) { return static_cast<char*>(vertices) + 32 * i; }
inline const char* vertexat(const void* vertices, uint64_t i) {
  return static_cast<const char*>(vertices) + 32 * i;
}

// A normal component: the low 16 bits of the truncation of n * 32767, by
// the x86 conversion (a NaN, outside every range, stores 0).
inline int16_t normalcomponent(float n) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(truncint32(n * 32767.0f))));
}

// The stored form of a normal, computed once for the vertices that share it.
struct packednormal {
  int16_t n[3];
};
inline packednormal packnormal(float3 n) {
  return {{normalcomponent(n.x), normalcomponent(n.y), normalcomponent(n.z)}};
}
inline void storenormal(char* vertex, const packednormal& n) {
  // One store per field: the three are made in registers.
  for (int c = 0; c < 3; ++c) std::memcpy(vertex + offsetof(vertex32lit, nx) + 2 * c, &n.n[c], 2);
}

inline float3 loadnormal(const char* vertex) {
  int16_t stored[3];
  std::memcpy(stored, vertex + offsetof(vertex32lit, nx), sizeof stored);
  const float scale = 1.0f / 32767.0f;
  return {float(stored[0]) * scale, float(stored[1]) * scale, float(stored[2]) * scale};
}

// The colour of a unit direction: each component mapped by c * 0.5 + 0.5
// into r, g, b (floattobyte takes the bits, so a NaN stores 0 or 255 by its
// sign); a is left alone.
struct packedcolour {
  uint8_t rgb[3];
};
inline packedcolour packcolour(float3 c) {
  return {{floattobyte(c.x * 0.5f + 0.5f), floattobyte(c.y * 0.5f + 0.5f), floattobyte(c.z * 0.5f + 0.5f)}};
}
inline void storecolour(char* vertex, const packedcolour& c) {
  for (int k = 0; k < 3; ++k) vertex[offsetof(vertex32lit, r) + k] = static_cast<char>(c.rgb[k]);
}

inline void storetexcoord(char* vertex, float u, float v) {
  std::memcpy(vertex + offsetof(vertex32lit, u), &u, sizeof u);
  std::memcpy(vertex + offsetof(vertex32lit, v), &v, sizeof v);
}

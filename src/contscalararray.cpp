/*
 * Converts single vectors of 1 to 4 scalars between seven stored types and floats. The type word
 * picks a row of `typenorm` and an entry of the load or store table: getvector loads, then scales;
 * setvector clamps, scales, then stores, except that uint8 has its own path. Type words index the
 * tables untested, so they must be below 7. Scratch memory from alignedmalloc has to go back
 * through alignedfree, which finds the heap block from a word kept before the pointer.
 */
#include "contscalararray.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "debugchannel.h"
#include "floattoint.h"
#include "percomponent.h"
#include "typetable.h"

const uint32_t typesize[scalartypecount] = {4, 1, 1, 2, 2, 4, 4};
const uint32_t typesigned[scalartypecount] = {1, 1, 0, 1, 0, 1, 0};

// The 32-bit types normalise on the 16-bit scales.
const typenormrow typenorm[scalartypecount] = {
    {-1.0f, 1.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 127.0f, 1.0f / 127.0f},
    {0.0f, 1.0f, 255.0f, 1.0f / 255.0f},
    {-1.0f, 1.0f, 32767.0f, 1.0f / 32767.0f},
    {0.0f, 1.0f, 65535.0f, 1.0f / 65535.0f},
    {-1.0f, 1.0f, 32767.0f, 1.0f / 32767.0f},
    {0.0f, 1.0f, 65535.0f, 1.0f / 65535.0f},
};

namespace {

// Loads: each stored scalar as a float, unscaled.
template <typename T>
float loadscalar(T v) {
  return static_cast<float>(v);
}
template <>
float loadscalar<uint32_t>(uint32_t v) {
  // Read as signed, lifted by 2^32 when negative, rounded once.
  int64_t wide = static_cast<int32_t>(v);
  // 0xFFFFFFFF reads as -1, becomes 4294967295 here and rounds to 4294967296.0 below.
  if (wide < 0) wide += int64_t(1) << 32;
  return static_cast<float>(wide);
}

// Moves vectordim scalars (1 to 4) one by one: their sources are written
// one by one, and a single wide load of narrow stores would stall on the
// store forwarding. False, moving nothing, for any other vectordim. The
// host's vectors may be unaligned.
template <typename T>
bool movescalars(void* to, const void* from, uint32_t vectordim) {
  char* out = static_cast<char*>(to);
  const char* in = static_cast<const char*>(from);
  return percomponent(vectordim, [&](uint32_t c) {
    std::memcpy(out + c * sizeof(T), in + c * sizeof(T), sizeof(T));
  });
}

// Floats are moved as they are; other vectordims do nothing.
template <typename T>
void typeload(float* out, const void* vec, uint32_t vectordim) {
  if constexpr (std::is_same_v<T, float>) {
    movescalars<float>(out, vec, vectordim);
  } else {
    T s[4];
    if (!movescalars<T>(s, vec, vectordim)) return;
    percomponent(vectordim, [&](uint32_t c) { out[c] = loadscalar<T>(s[c]); });
  }
}

template <typename T>
void typestore(void* vec, const float* in, uint32_t vectordim) {
  if constexpr (std::is_same_v<T, float>) {
    movescalars<float>(vec, in, vectordim);
  } else {
    T s[4];
    // For a vectordim outside 1 to 4 `s` stays unset, and the return keeps it out of `vec`.
    if (!percomponent(vectordim, [&](uint32_t c) { s[c] = truncstore<T>(in[c]); })) return;
    movescalars<T>(vec, s, vectordim);
  }
}

struct typeloadfamily {
  template <typename T>
  static constexpr typeloadfn member = typeload<T>;
};
struct typestorefamily {
  template <typename T>
  static constexpr typestorefn member = typestore<T>;
};

}  // namespace

const std::array<typeloadfn, scalartypecount> typeloadtable = typetable<typeloadfamily>();
const std::array<typestorefn, scalartypecount> typestoretable =
    typetable<typestorefamily, storemember>();

void* vectorptr(const scalararray* array, uint32_t i) {
  if (i >= array->count) return nullptr;
  return static_cast<char*>(array->data) +
         uint64_t(i) * array->vectordim * typesize[array->type];
}

void* vectorptr3d(const scalararray3d* array, const uint32_t* coord) {
  // With sizex 4 and sizey 3, (1, 2, 1) gives (1 * 3 + 2) * 4 + 1 = 21. Only this index is tested,
  // against `count`, and not the single coordinates.
  uint32_t k = (coord[2] * array->sizey + coord[1]) * array->sizex + coord[0];
  return vectorptr(&array->array, k);
}

void getvector(float* out, uint32_t type, const void* vec, uint32_t vectordim) {
  float scratch[4];
  typeloadtable[type](scratch, vec, vectordim);
  const float invscale = typenorm[type].invscale;
  // Nothing is clamped on loading: an int8 of -128 gives about -1.008.
  percomponent(vectordim, [&](uint32_t c) { out[c] = scratch[c] * invscale; });
}

void setvector(void* vec, uint32_t type, const float* in, uint32_t vectordim) {
  // floattobyte has 256 equal steps where the table path would truncate 255 * v: 0.5 becomes 128,
  // not 127.
  if (type == type_uint8) {
    uint8_t* bytes = static_cast<uint8_t*>(vec);
    percomponent(vectordim, [&](uint32_t c) { bytes[c] = floattobyte(in[c]); });
    return;
  }
  const typenormrow norm = typenorm[type];
  float scratch[4];
  percomponent(vectordim, [&](uint32_t c) {
    // Ordered comparisons: a NaN passes the clamp unchanged.
    const float v =
        norm.normmin > in[c] ? norm.normmin : (in[c] > norm.normmax ? norm.normmax : in[c]);
    scratch[c] = norm.scale * v;
  });
  typestoretable[type](vec, scratch, vectordim);
}

uint8_t floattobyte(float x) {
  // Between 0 and 1 the sum lies in [1, 2), where the exponent is fixed and the top eight mantissa
  // bits count 256ths: 0.5 gives 1.5, bits 0x3FC00000, hence 0x80. Bits of positive floats order
  // as the floats do, so integer comparisons clamp; a NaN gives 255 or 0 by its sign bit.
  float s = x + 1.0f;
  int32_t b;
  std::memcpy(&b, &s, sizeof b);
  if (b >= 0x40000000) return 255;
  if (b <= 0x3F800000) return 0;
  return static_cast<uint8_t>((b >> 15) & 0xFF);
}

uintptr_t alignedplace(uintptr_t block, size_t alignment) {
  // With alignment 16, block 0x1008 gives 0x1010, 8 bytes on, and 0x100C gives 0x1020, 20 bytes
  // on. The distance is above 4, leaving room for the distance word, and at most alignment + 4,
  // the extra that alignedmalloc requests.
  return ((block + 4) & ~uintptr_t(alignment - 1)) + alignment;
}

void* alignedmalloc(size_t size, size_t alignment) {
  // The distance word is 32 bits wide; the alignment must be a power of two.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > (size_t(1) << 31))
    return nullptr;
  if (size > SIZE_MAX - alignment - 4) return nullptr;
  char* block = static_cast<char*>(std::malloc(size + alignment + 4));
  if (!block) return nullptr;
  const uintptr_t p = reinterpret_cast<uintptr_t>(block);
  const uint32_t distance = static_cast<uint32_t>(alignedplace(p, alignment) - p);
  char* result = block + distance;
  // Copied by memcpy because alignments of 1 and 2 can leave this word unaligned.
  std::memcpy(result - 4, &distance, sizeof distance);
  return result;
}

void alignedfree(void* pointer) {
  if (!pointer) return;
  char* result = static_cast<char*>(pointer);
  uint32_t distance;
  std::memcpy(&distance, result - 4, sizeof distance);
  std::free(result - distance);
}

void debugprint(const char* format, ...) {
  if (!format) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut off.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[sizeof text - 1] = 0;
  std::fputs(text, stdout);
  // Flushed so that a failed check is visible before assertfailed breaks into the debugger.
  std::fflush(stdout);
  debugchannelwrite(text);
}

void assertfailed(const char* file, int32_t line, const char* expression) {
  debugprint("Assert Failed: %s,%d; expr: %s\n", file, line, expression);
  if (debuggerattached()) debuggerbreak();
}

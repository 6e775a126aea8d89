#include "contscalararray.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugchannel.h"
#include "floattoint.h"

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
  switch (vectordim) {
    case 4: std::memcpy(out + 3 * sizeof(T), in + 3 * sizeof(T), sizeof(T)); [[fallthrough]];
    case 3: std::memcpy(out + 2 * sizeof(T), in + 2 * sizeof(T), sizeof(T)); [[fallthrough]];
    case 2: std::memcpy(out + 1 * sizeof(T), in + 1 * sizeof(T), sizeof(T)); [[fallthrough]];
    case 1: std::memcpy(out, in, sizeof(T)); return true;
    default: return false;
  }
}

// One member per case of vectordim, unrolled; other vectordims do nothing.
template <typename T>
void typeload(float* out, const void* vec, uint32_t vectordim) {
  T s[4];
  if (!movescalars<T>(s, vec, vectordim)) return;
  switch (vectordim) {
    case 4: out[3] = loadscalar<T>(s[3]); [[fallthrough]];
    case 3: out[2] = loadscalar<T>(s[2]); [[fallthrough]];
    case 2: out[1] = loadscalar<T>(s[1]); [[fallthrough]];
    case 1: out[0] = loadscalar<T>(s[0]);
  }
}

template <typename T>
void typestore(void* vec, const float* in, uint32_t vectordim) {
  T s[4];
  switch (vectordim) {
    case 4: s[3] = truncstore<T>(in[3]); [[fallthrough]];
    case 3: s[2] = truncstore<T>(in[2]); [[fallthrough]];
    case 2: s[1] = truncstore<T>(in[1]); [[fallthrough]];
    case 1: s[0] = truncstore<T>(in[0]); break;
    default: return;
  }
  movescalars<T>(vec, s, vectordim);
}

void floatcopy(float* out, const void* vec, uint32_t vectordim) {
  movescalars<float>(out, vec, vectordim);
}
void floatcopy(void* vec, const float* in, uint32_t vectordim) {
  movescalars<float>(vec, in, vectordim);
}

const auto typeload_int8 = typeload<int8_t>;
const auto typeload_uint8 = typeload<uint8_t>;
const auto typeload_int16 = typeload<int16_t>;
const auto typeload_uint16 = typeload<uint16_t>;
const auto typeload_int32 = typeload<int32_t>;
const auto typeload_uint32 = typeload<uint32_t>;
// The 8- and 16-bit stores move the low bits of a 32-bit truncation, the
// same for the signed and the unsigned type of one width.
const auto typestore_8bit = typestore<uint8_t>;
const auto typestore_16bit = typestore<uint16_t>;
const auto typestore_int32 = typestore<int32_t>;
const auto typestore_uint32 = typestore<uint32_t>;

}  // namespace

const typeloadfn typeloadtable[scalartypecount] = {
    static_cast<typeloadfn>(floatcopy), typeload_int8, typeload_uint8, typeload_int16,
    typeload_uint16, typeload_int32, typeload_uint32,
};
const typestorefn typestoretable[scalartypecount] = {
    static_cast<typestorefn>(floatcopy), typestore_8bit, typestore_8bit, typestore_16bit,
    typestore_16bit, typestore_int32, typestore_uint32,
};

void* vectorptr(const scalararray* array, uint32_t i) {
  if (i >= array->count) return nullptr;
  return static_cast<char*>(array->data) +
         uint64_t(i) * array->vectordim * typesize[array->type];
}

void* vectorptr3d(const scalararray3d* array, const uint32_t* coord) {
  uint32_t k = (coord[2] * array->sizey + coord[1]) * array->sizex + coord[0];
  return vectorptr(&array->array, k);
}

namespace {

// Calls each(c) for the components c below vectordim (1 to 4), unrolled
// per case; nothing for any other vectordim.
template <typename F>
void percomponent(uint32_t vectordim, F each) {
  switch (vectordim) {
    case 4: each(3); [[fallthrough]];
    case 3: each(2); [[fallthrough]];
    case 2: each(1); [[fallthrough]];
    case 1: each(0);
  }
}

}  // namespace

void getvector(float* out, uint32_t type, const void* vec, uint32_t vectordim) {
  float scratch[4];
  typeloadtable[type](scratch, vec, vectordim);
  const float invscale = typenorm[type].invscale;
  percomponent(vectordim, [&](uint32_t c) { out[c] = scratch[c] * invscale; });
}

void setvector(void* vec, uint32_t type, const float* in, uint32_t vectordim) {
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
  float s = x + 1.0f;
  int32_t b;
  std::memcpy(&b, &s, sizeof b);
  if (b >= 0x40000000) return 255;
  if (b <= 0x3F800000) return 0;
  return static_cast<uint8_t>((b >> 15) & 0xFF);
}

uintptr_t alignedplace(uintptr_t block, size_t alignment) {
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
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[sizeof text - 1] = 0;
  std::fputs(text, stdout);
  std::fflush(stdout);
  debugchannelwrite(text);
}

void assertfailed(const char* file, int32_t line, const char* expression) {
  debugprint("Assert Failed: %s,%d; expr: %s\n", file, line, expression);
  if (debuggerattached()) debuggerbreak();
}

// The scalar-array library: the host's array records, the seven scalar
// types and their tables, vector addresses, one-vector access as
// normalised floats, aligned scratch memory and the consistency checks.
#pragma once

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <tuple>

// Float results are specified in single and double precision: a build
// that evaluates in a wider format (32-bit x86 without -mfpmath=sse) would
// give other results.
static_assert(FLT_EVAL_METHOD == 0, "floats must be evaluated in their own precision (-msse2 -mfpmath=sse)");

// The value of a record's `type` word.
enum scalartype : uint32_t {
  type_float = 0,
  type_int8 = 1,
  type_uint8 = 2,
  type_int16 = 3,
  type_uint16 = 4,
  type_int32 = 5,
  type_uint32 = 6,
};
constexpr uint32_t scalartypecount = 7;

// The C++ scalar of each type, in `scalartype` order; per-type code is one
// template instantiated over this list.
using scalartypes = std::tuple<float, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t>;
template <uint32_t type>
using scalarof = std::tuple_element_t<type, scalartypes>;

// A host array: `count` vectors of `vectordim` scalars, `stride` scalars
// apart from `data` on. Binary interface with the host: exact layout.
struct scalararray {
  uint32_t type;
  uint32_t vectordim;
  uint32_t count;
  uint32_t stride;
  void* data;
};

// A volume: the array record followed by its sizes; the vector at
// (x, y, z) is vector (z * sizey + y) * sizex + x.
struct scalararray3d {
  scalararray array;
  uint32_t sizex;
  uint32_t sizey;
  uint32_t sizez;
};

static_assert(offsetof(scalararray, type) == 0 && offsetof(scalararray, vectordim) == 4 &&
                  offsetof(scalararray, count) == 8 && offsetof(scalararray, stride) == 12 &&
                  offsetof(scalararray, data) == 16,
              "scalararray layout is shared with the host");
static_assert(sizeof(scalararray) == 16 + sizeof(void*),
              "scalararray is 20 bytes with 32-bit pointers, 24 with 64-bit ones");
static_assert(offsetof(scalararray3d, sizex) == sizeof(scalararray) &&
                  offsetof(scalararray3d, sizey) == sizeof(scalararray) + 4 &&
                  offsetof(scalararray3d, sizez) == sizeof(scalararray) + 8,
              "scalararray3d layout is shared with the host");

extern const uint32_t typesize[scalartypecount];
extern const uint32_t typesigned[scalartypecount];

// Normalisation of one type: clamp range, stored = normalised * scale.
struct typenormrow {
  float normmin;
  float normmax;
  float scale;
  float invscale;
};
extern const typenormrow typenorm[scalartypecount];

// Load or store 1 to 4 scalars as floats: (destination, source, vectordim).
using typeloadfn = void (*)(float* out, const void* vec, uint32_t vectordim);
using typestorefn = void (*)(void* vec, const float* in, uint32_t vectordim);
extern const std::array<typeloadfn, scalartypecount> typeloadtable;
extern const std::array<typestorefn, scalartypecount> typestoretable;

// Address of vector i taken `vectordim` scalars apart (not by `stride`);
// null at or beyond `count`.
void* vectorptr(const scalararray* array, uint32_t i);
// The same for the index (z * sizey + y) * sizex + x, in wrapping 32-bit
// arithmetic; coord holds x, y, z.
void* vectorptr3d(const scalararray3d* array, const uint32_t* coord);

void getvector(float* out, uint32_t type, const void* vec, uint32_t vectordim);
void setvector(void* vec, uint32_t type, const float* in, uint32_t vectordim);
uint8_t floattobyte(float x);

// Scratch memory aligned to a power of two; null when it cannot be had.
void* alignedmalloc(size_t size, size_t alignment);
// Where alignedmalloc places its result in a heap block starting at block:
// the smallest multiple of alignment (a power of two) above block + 4.
uintptr_t alignedplace(uintptr_t block, size_t alignment);
void alignedfree(void* block);

// Diagnostics: a printf-style print to standard output and the debugger's
// channel, and the report of a failed consistency check.
void debugprint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void assertfailed(const char* file, int32_t line, const char* expression);

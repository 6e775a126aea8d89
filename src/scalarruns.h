// Runs: the operation codes, the run descriptor and its pass step, and
// the clear and copy run kernels with their per-type tables.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "checks.h"
#include "contscalararray.h"
#include "percomponent.h"

enum scalarop : uint32_t {
  op_clear = 0,
  op_copy = 1,
  op_add = 2,
  op_sub = 3,
  op_mul = 4,
  op_div = 5,
  op_min = 6,
  op_max = 7,
  op_addsat = 8,
  op_subsat = 9,
  op_mulsat = 10,
  op_divsat = 11,
  op_lerp = 12,
  op_lerpinv = 13,
  op_madd = 14,
  op_maddsat = 15,
};

// Positions of the arrays' strides in a descriptor, in array order.
enum runarray : uint32_t { retstride = 0, arg0stride = 1, arg1stride = 2, arg2stride = 3 };

// A 1D run of a kernel over `arrays` arrays (1 for a clear, 2 for a copy,
// 3 for a two-input operation, 4 for a blend): `vectordim`, one stride per
// array, `total` scalars still to do and `count` vectors of this pass.
template <uint32_t arrays>
struct rundesc {
  uint32_t vectordim;
  uint32_t stride[arrays];
  uint32_t total;
  uint32_t count;
};
static_assert(sizeof(rundesc<1>) == 16 && sizeof(rundesc<2>) == 20 && sizeof(rundesc<3>) == 24 &&
                  sizeof(rundesc<4>) == 28,
              "a run descriptor is four to seven 32-bit words");

// The line of the step's check, by the number of arrays.
constexpr int32_t steplines[5] = {0, line_step1, line_step2, line_step3, line_step4};

// After a pass: what is left (normally fewer than four scalars) becomes one
// tail pass of a single contiguous vector; a constant last input stays
// constant.
template <uint32_t arrays>
void nextpass(rundesc<arrays>& desc) {
  desc.total -= desc.count * desc.vectordim;
  desc.vectordim = desc.total;
  checked(desc.vectordim <= 4, steplines[arrays], expr_vectordim);
  if (desc.vectordim == 0) return;
  for (uint32_t a = 0; a + 1 < arrays; ++a) desc.stride[a] = desc.vectordim;
  if (arrays == 1 || desc.stride[arrays - 1] != 0) desc.stride[arrays - 1] = desc.vectordim;
  desc.count = desc.total / desc.vectordim;
}

// One scalar of host storage, which need not be aligned for its type: the
// kernels read and write scalars through these (the same moves as a plain
// access, without assuming the alignment).
template <typename T>
T readscalar(const T* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <typename T>
void writescalar(T* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

// The bits of one scalar, held as the unsigned integer of its width. Moves
// that only carry bits hold no float: on 32-bit x86 a float returned by a
// function comes back on the x87 stack, which quiets a signalling NaN.
template <typename T>
using scalarbits =
    std::conditional_t<sizeof(T) == 1, uint8_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;
template <typename T>
scalarbits<T> readbits(const T* at) {
  scalarbits<T> v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <typename T>
void writebits(T* at, scalarbits<T> v) {
  std::memcpy(at, &v, sizeof v);
}

// Per-vector bodies shared by the run and region kernels. Each handles
// `vectordim` 1 to 4 and returns false, writing nothing, for any other.
template <typename T>
bool clearvector(T* ret, uint32_t vectordim) {
  return percomponent(vectordim, [&](uint32_t c) { writescalar(ret + c, T(0)); });
}

template <typename T>
bool copyvector(T* ret, const T* arg0, uint32_t vectordim) {
  return percomponent(vectordim, [&](uint32_t c) { writebits(ret + c, readbits(arg0 + c)); });
}

template <typename T>
bool broadcastvector(T* ret, const T* arg0, uint32_t vectordim) {
  const scalarbits<T> v = readbits(arg0);
  return percomponent(vectordim, [&](uint32_t c) { writebits(ret + c, v); });
}

using clear1dfn = uint32_t (*)(uint32_t op, rundesc<1>* desc, const scalararray* ret);
using copy1dfn = uint32_t (*)(uint32_t op, rundesc<2>* desc, const scalararray* ret,
                              const scalararray* arg0);
extern const std::array<clear1dfn, scalartypecount> clear1dtable;
extern const std::array<copy1dfn, scalartypecount> copy1dtable;

// The one-input dispatcher: copies arg0 into ret (op 1) over the smaller of
// the two counts. 0 when done, 1 when refused with nothing written.
uint32_t unop(const scalararray* ret, uint32_t op, const scalararray* arg0);

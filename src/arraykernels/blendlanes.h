// The blend operations on four float lanes, and the four-lane paths of the
// float blend kernels over aligned vector4 runs and regions.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "arraykernels/saturation.h"
#include "scalarregions.h"
#include "scalarruns.h"

// The constant lane groups, built once per call: the bounds of maddsat and
// the 1.0 of lerpinv.
struct blendconstants {
  __m128 zero = _mm_setzero_ps();
  __m128 one = _mm_set1_ps(1.0f);
};

// Products commute in IEEE arithmetic, so lerp, lerpinv and madd give the
// scalar rules' bits. (Where two different NaNs meet in one step the
// result is the NaN of the first operand, and the compiler may swap the
// operands of a sum or product in either path: such a result is a NaN
// either way, its sign and payload not fixed.) maddsat's clamp turns a
// NaN into 1.0 and -0.0 into +0.0.
template <uint32_t op>
inline __m128 blendlanes(__m128 a, __m128 b, __m128 t, const blendconstants& k) {
  static_assert(op >= op_lerp && op <= op_maddsat, "a blend operation");
  if constexpr (op == op_lerp) return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), t), a);
  if constexpr (op == op_lerpinv)
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(k.one, t), _mm_sub_ps(b, a)), a);
  if constexpr (op == op_madd) return _mm_add_ps(_mm_mul_ps(t, b), a);
  if constexpr (op == op_maddsat) {
    return saturate4(_mm_add_ps(_mm_mul_ps(t, b), a), k.zero, k.one);
  }
}

// The four-lane paths. They take the addresses of the float member's four
// moving pointers (ret, arg0, arg1, the weight), advance them in place and
// consume the descriptor as the scalar code does: a run path returns with
// `total` 0 or a tail pass of 1 to 3 scalars left for the scalar code, a
// region path after the whole region. 1 for an operation outside lerp to
// maddsat, with nothing read, written or moved; else 0. Every data pointer,
// stride and skip must keep each group 16-byte aligned (the member's gate).
using blendrunlanesfn = uint32_t (*)(uint32_t op, rundesc<4>* desc, float** ret, const float** arg0,
                                     const float** arg1, const float** arg2);
using blendregionlanesfn = uint32_t (*)(uint32_t op, regiondesc<4>* desc, float** ret,
                                        const float** arg0, const float** arg1, const float** arg2);

uint32_t blend1d_ssebroadcast(uint32_t op, rundesc<4>* desc, float** ret, const float** arg0,
                              const float** arg1, const float** arg2);
uint32_t blend1d_ssefullvector(uint32_t op, rundesc<4>* desc, float** ret, const float** arg0,
                               const float** arg1, const float** arg2);
uint32_t blend3d_ssebroadcast(uint32_t op, regiondesc<4>* desc, float** ret, const float** arg0,
                              const float** arg1, const float** arg2);
uint32_t blend3d_ssefullvector(uint32_t op, regiondesc<4>* desc, float** ret, const float** arg0,
                               const float** arg1, const float** arg2);

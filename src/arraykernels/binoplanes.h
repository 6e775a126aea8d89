// The two-input operations on four float lanes. min and max are the packed
// minimum and maximum with A first, which take B whenever the comparison
// fails, as the scalar rules do; the saturating forms clamp with the
// four-lane clamp, which differs from the scalar one for NaN and -0.0.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "arraykernels/binoprules.h"
#include "arraykernels/saturation.h"

template <uint32_t op>
__m128 binoplanes(__m128 a, __m128 b, __m128 zero, __m128 one) {
  if constexpr (op == op_add) {
    return _mm_add_ps(a, b);
  } else if constexpr (op == op_sub) {
    return _mm_sub_ps(a, b);
  } else if constexpr (op == op_mul) {
    return _mm_mul_ps(a, b);
  } else if constexpr (op == op_div) {
    return _mm_div_ps(a, b);
  } else if constexpr (op == op_min) {
    return _mm_min_ps(a, b);
  } else if constexpr (op == op_max) {
    return _mm_max_ps(a, b);
  } else {
    constexpr uint32_t plain = op - (op_addsat - op_add);
    static_assert(plain >= op_add && plain <= op_div, "a saturating operation");
    return saturate4(binoplanes<plain>(a, b, zero, one), zero, one);
  }
}

// One vector4: A from arg0, B from arg1 (its first float in every lane in
// broadcast mode), both loaded before R is stored, all aligned.
template <uint32_t op, operandmode mode>
void binopvector4(float* ret, const float* arg0, const float* arg1, __m128 zero, __m128 one) {
  const __m128 a = _mm_load_ps(arg0);
  const __m128 b = mode == operandmode::broadcast ? _mm_set1_ps(*arg1) : _mm_load_ps(arg1);
  _mm_store_ps(ret, binoplanes<op>(a, b, zero, one));
}

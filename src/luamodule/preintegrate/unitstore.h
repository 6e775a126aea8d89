// The store of a vector4 whose components lie in [0, 1] (no NaN) in each
// scalar type, from four lanes, with the bytes that setvector writes for
// such values: within [0, 1] its clamp changes nothing, each scaled value
// truncates inside the target range, and the uint8 rule stays on the
// float's bits. One wide unaligned store per vector.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "contscalararray.h"

// The integers setvector stores for v (all lanes in [0, 1]) in an integer
// type; for uint8 0 to 256, where 256 (1 + v = 2) saturates to 255 in the
// byte pack. scale holds typenorm[type].scale in every lane (unused for
// uint8).
template <uint32_t type>
inline __m128i unitintegers(__m128 v, __m128 scale) {
  if constexpr (type == type_uint8) {
    // The top 8 mantissa bits of 1 + v.
    const __m128i bits = _mm_castps_si128(_mm_add_ps(v, _mm_set1_ps(1.0f)));
    return _mm_srli_epi32(_mm_sub_epi32(bits, _mm_set1_epi32(0x3F800000)), 15);
  } else {
    return _mm_cvttps_epi32(_mm_mul_ps(scale, v));
  }
}

// The bytes of four vectors of a one-byte type (0 to 127 for int8, 0 to
// 256 for uint8 before the pack), in order, as one 16-byte vector.
template <uint32_t type>
inline __m128i unitbytes4(const __m128 v[4], __m128 scale) {
  static_assert(sizeof(scalarof<type>) == 1, "one-byte types only");
  return _mm_packus_epi16(_mm_packs_epi32(unitintegers<type>(v[0], scale), unitintegers<type>(v[1], scale)),
                          _mm_packs_epi32(unitintegers<type>(v[2], scale), unitintegers<type>(v[3], scale)));
}

// Stores v, all lanes in [0, 1], at vec; scale holds typenorm[type].scale
// in every lane (unused for float and uint8).
template <uint32_t type>
inline void storeunit(void* vec, __m128 v, __m128 scale) {
  if constexpr (type == type_float) {
    _mm_storeu_ps(static_cast<float*>(vec), v);
  } else {
    const __m128i t = unitintegers<type>(v, scale);
    if constexpr (sizeof(scalarof<type>) == 1) {
      const __m128i words = _mm_packs_epi32(t, t);
      const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
      std::memcpy(vec, &bytes, 4);
    } else if constexpr (sizeof(scalarof<type>) == 2) {
      // 0 to 65535: the low 16 bits sign-extended, so that the signed pack
      // keeps them.
      const __m128i low = _mm_srai_epi32(_mm_slli_epi32(t, 16), 16);
      _mm_storel_epi64(static_cast<__m128i*>(vec), _mm_packs_epi32(low, low));
    } else {
      _mm_storeu_si128(static_cast<__m128i*>(vec), t);
    }
  }
}

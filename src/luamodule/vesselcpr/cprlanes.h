// Four-lane helpers of the reformation geometry: float3 moves by memcpy,
// lane shuffles and the guarded normalisation, on top of the array
// library's aligned and unaligned loads and stores (fourlane.h).
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "cprvector.h"
#include "fourlane.h"

inline float3 loadfloat3(const void* p) {
  float3 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The lanes x, y, z of v.
inline float3 xyz(__m128 v) {
  return {_mm_cvtss_f32(v), _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))),
          _mm_cvtss_f32(_mm_movehl_ps(v, v))};
}

// (v.x, v.y, v.z, w).
inline __m128 withw(float3 v, float w) { return _mm_setr_ps(v.x, v.y, v.z, w); }
inline __m128 withw(__m128 v, float w) {
  const __m128 zw = _mm_unpackhi_ps(v, _mm_set1_ps(w));  // v.z w v.w w
  return _mm_shuffle_ps(v, zw, _MM_SHUFFLE(1, 0, 1, 0));
}

// a + (b - a) * t in every lane.
inline __m128 lerp4(__m128 a, __m128 b, float t) {
  return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t)));
}

// Guarded normalisation of the lanes x, y, z; w is kept as it is.
inline __m128 guardednormalize4(__m128 v) {
  const float length = length3(xyz(v));
  if (length < 1e-4f) return v;
  const float inverse = 1.0f / length;
  return _mm_mul_ps(v, _mm_setr_ps(inverse, inverse, inverse, 1.0f));
}

// Four-lane moves of the reformation geometry over host storage. The host
// storage is expected 16-byte aligned, but storage that is not is accepted:
// each kernel is instantiated for both and picks aligned or unaligned
// loads and stores once per call. Single floats are moved by memcpy, so no
// access depends on the storage's alignment.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "cprvector.h"

inline bool isaligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

template <bool aligned>
inline __m128 load4(const void* p) {
  return aligned ? _mm_load_ps(static_cast<const float*>(p)) : _mm_loadu_ps(static_cast<const float*>(p));
}

template <bool aligned>
inline void store4(void* p, __m128 v) {
  if (aligned) {
    _mm_store_ps(static_cast<float*>(p), v);
  } else {
    _mm_storeu_ps(static_cast<float*>(p), v);
  }
}

inline float loadfloat(const void* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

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

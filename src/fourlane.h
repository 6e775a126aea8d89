// Four-lane float moves over storage of any alignment. Storage is expected
// 16-byte aligned, but storage that is not is accepted: a kernel is
// instantiated for both forms and picks one per call by isaligned16.
// Single floats are moved by memcpy, so no access depends on alignment.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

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

inline void storefloat(void* p, float f) { std::memcpy(p, &f, sizeof f); }

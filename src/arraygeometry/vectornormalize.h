// Normalisation of one vector of d floats, all d components counted (w
// too for d = 4): fast, by an estimate of the inverse square root and one
// Newton step, or safe, by the square root with short vectors left alone.
// Single floats only, so the d = 4 members need no alignment. The matrix
// argument of the kernel forms is not read.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "arraygeometry/vectorwalk.h"

// 1 / sqrt(s) from the bits of s, refined by one Newton step. The shift is
// the arithmetic one, written out on the unsigned bits, and the estimate
// wraps as unsigned 32-bit arithmetic. A zero s gives about 1.98e19.
inline float fastinversesqrt(float s) {
  uint32_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  const uint32_t halved = (bits >> 1) | (bits & 0x80000000u);
  const uint32_t estimatebits = 0x5F3759DFu - halved;
  float y0;
  std::memcpy(&y0, &estimatebits, sizeof y0);
  return (1.5f - ((s * 0.5f) * y0) * y0) * y0;
}

template <uint32_t d>
inline void scalevector(unsigned char* out, const floatvector<d>& v, float factor) {
  percomponent(d, [&](uint32_t c) { storefloat(out + c * sizeof(float), v[c] * factor); });
}

template <uint32_t d>
struct normalizefastvector {
  explicit normalizefastvector(const float*) {}
  void operator()(unsigned char* out, const unsigned char* in) const {
    const floatvector<d> v = loadvector<d>(in);
    scalevector<d>(out, v, fastinversesqrt(sumofsquares(v)));
  }
};

// Shorter than 1e-4: factor 1, the vector written back as it is. A NaN
// length fails the test and gives the factor 1 / NaN.
constexpr float shortestnormalized = 1e-4f;

template <uint32_t d>
struct normalizesafevector {
  explicit normalizesafevector(const float*) {}
  void operator()(unsigned char* out, const unsigned char* in) const {
    const floatvector<d> v = loadvector<d>(in);
    const float length = std::sqrt(sumofsquares(v));
    scalevector<d>(out, v, length < shortestnormalized ? 1.0f : 1.0f / length);
  }
};

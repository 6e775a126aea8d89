// How the vector kernels walk their arrays: the stride taken in whole
// vectors, the visit in index order in fixed groups, and the moves of one
// vector of host floats, which need not be aligned.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "contscalararray.h"
#include "fourlane.h"
#include "percomponent.h"

// The stride in floats of an array of d-float vectors: whole vectors,
// rounded down, so that no vector starts between two and a stride below d
// addresses the first vector at every index.
constexpr uint32_t wholevectorstride(uint32_t stride, uint32_t d) { return stride / d * d; }

// visit(k) for k = 0 to n - 1 in order, in groups of a fixed size and then
// one by one.
template <uint32_t group, typename Visit>
inline void ingroups(uint32_t n, const Visit& visit) {
  uint32_t k = 0;
  for (; n - k >= group; k += group) {
#pragma GCC unroll 8
    for (uint32_t j = 0; j < group; ++j) visit(k + j);
  }
  for (; k < n; ++k) visit(k);
}

// body(out, in) for vector k of ret and of arg0, k below the smaller
// count. Contiguous arrays go by a constant step in groups of eight,
// strided ones by their own steps in groups of four; the results are the
// same. An in-place kernel passes its array as both.
template <uint32_t d, typename Body>
inline void walkvectors(const scalararray* ret, const scalararray* arg0, const Body& body) {
  const uint32_t n = std::min(ret->count, arg0->count);
  const size_t outstep = wholevectorstride(ret->stride, d);
  const size_t instep = wholevectorstride(arg0->stride, d);
  unsigned char* out = static_cast<unsigned char*>(ret->data);
  const unsigned char* in = static_cast<const unsigned char*>(arg0->data);
  constexpr size_t bytes = d * sizeof(float);
  if (outstep == d && instep == d) {
    ingroups<8>(n, [&](uint32_t k) { body(out + k * bytes, in + k * bytes); });
  } else {
    ingroups<4>(n, [&](uint32_t k) {
      body(out + k * outstep * sizeof(float), in + k * instep * sizeof(float));
    });
  }
}

template <uint32_t d>
using floatvector = std::array<float, d>;

template <uint32_t d>
inline floatvector<d> loadvector(const unsigned char* at) {
  floatvector<d> v;
  percomponent(d, [&](uint32_t c) { v[c] = loadfloat(at + c * sizeof(float)); });
  return v;
}

template <uint32_t d>
inline void storevector(unsigned char* at, const floatvector<d>& v) {
  percomponent(d, [&](uint32_t c) { storefloat(at + c * sizeof(float), v[c]); });
}

// x² + y² + ..., added from the first component on.
template <size_t d>
inline float sumofsquares(const std::array<float, d>& v) {
  float s = v[0] * v[0];
  for (size_t c = 1; c < d; ++c) s = s + v[c] * v[c];
  return s;
}

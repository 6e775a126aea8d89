// The transforms of one vector by a 4x4 matrix (column i = elements 4i to
// 4i + 3, the translation in column 3): as a point, as a direction, as a
// homogeneous vector. The generic forms, for d = 2, 3, 4, read the matrix
// and the data as single floats; the four-lane forms move whole vector4s
// and matrix columns.
//
// Every component adds its products from column 0 on, then the
// translation: the order of the four-lane sum x c0 + y c1 + z c2 + c3, so
// that both forms agree to the bit except in the w components they define
// differently.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "arraygeometry/vectorwalk.h"
#include "fourlane.h"

// The matrix as single floats, read at float alignment.
struct matrixfloats {
  float m[16];

  explicit matrixfloats(const float* matrix) {
    for (uint32_t e = 0; e < 16; ++e) m[e] = loadfloat(matrix + e);
  }

  // Component j of v[0] column 0 + v[1] column 1 + ..., over the first
  // `terms` columns.
  template <uint32_t terms, size_t d>
  float combine(uint32_t j, const std::array<float, d>& v) const {
    float sum = m[j] * v[0];
    for (uint32_t i = 1; i < terms; ++i) sum = sum + m[4 * i + j] * v[i];
    return sum;
  }
  float translation(uint32_t j) const { return m[12 + j]; }
};

// A point adds the translation, a direction does not; d = 4 reads x, y, z
// only and writes w = 1.
template <uint32_t d, bool translated>
struct transformaffinevector : matrixfloats {
  using matrixfloats::matrixfloats;
  static constexpr uint32_t terms = d < 4 ? d : 3;

  void operator()(unsigned char* out, const unsigned char* in) const {
    const floatvector<terms> v = loadvector<terms>(in);
    floatvector<d> r;
    for (uint32_t j = 0; j < terms; ++j) {
      r[j] = combine<terms>(j, v);
      if constexpr (translated) r[j] = r[j] + translation(j);
    }
    if constexpr (d == 4) r[3] = 1.0f;
    storevector<d>(out, r);
  }
};
template <uint32_t d>
using transformpointvector = transformaffinevector<d, true>;
template <uint32_t d>
using transformdirectionvector = transformaffinevector<d, false>;

// d = 2 and 3 take the vector with w = 1 (and z = 0 for d = 2, whose z
// column still enters, multiplied by 0: a NaN or an infinity there gives
// NaN) and divide by the W they get: r = 1 / W, so a W of 0 gives the IEEE
// quotients (infinities, and NaN for a zero component). d = 4 gives the
// full product, undivided.
template <uint32_t d>
struct transformhomogeneousvector : matrixfloats {
  using matrixfloats::matrixfloats;

  void operator()(unsigned char* out, const unsigned char* in) const {
    const floatvector<d> v = loadvector<d>(in);
    floatvector<d> r;
    if constexpr (d == 4) {
      for (uint32_t j = 0; j < d; ++j) r[j] = combine<d>(j, v);
    } else {
      const floatvector<3> xyz = {v[0], v[1], d == 3 ? v[d - 1] : 0.0f};
      const float reciprocal = 1.0f / (combine<3>(3, xyz) + translation(3));
      for (uint32_t j = 0; j < d; ++j) r[j] = (combine<3>(j, xyz) + translation(j)) * reciprocal;
    }
    storevector<d>(out, r);
  }
};

// The matrix's columns in four lanes.
template <bool aligned>
struct matrixcolumns {
  __m128 c0, c1, c2, c3;

  explicit matrixcolumns(const float* matrix)
      : c0(load4<aligned>(matrix)),
        c1(load4<aligned>(matrix + 4)),
        c2(load4<aligned>(matrix + 8)),
        c3(load4<aligned>(matrix + 12)) {}

  template <int lane>
  static __m128 spread(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
  }
  // x c0 + y c1 + z c2 over all four lanes.
  __m128 linear3(__m128 v) const {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(spread<0>(v), c0), _mm_mul_ps(spread<1>(v), c1)),
                      _mm_mul_ps(spread<2>(v), c2));
  }
};

// w becomes m3 x + m7 y + m11 z, plus m15 for a point; the input w is not
// used.
template <bool aligned, bool translated>
struct transformaffinelanes : matrixcolumns<aligned> {
  using matrixcolumns<aligned>::matrixcolumns;
  void operator()(unsigned char* out, const unsigned char* in) const {
    const __m128 r = this->linear3(load4<aligned>(in));
    store4<aligned>(out, translated ? _mm_add_ps(r, this->c3) : r);
  }
};
template <bool aligned>
using transformpointlanes = transformaffinelanes<aligned, true>;
template <bool aligned>
using transformdirectionlanes = transformaffinelanes<aligned, false>;

template <bool aligned>
struct transformhomogeneouslanes : matrixcolumns<aligned> {
  using matrixcolumns<aligned>::matrixcolumns;
  void operator()(unsigned char* out, const unsigned char* in) const {
    const __m128 v = load4<aligned>(in);
    store4<aligned>(out, _mm_add_ps(this->linear3(v), _mm_mul_ps(this->template spread<3>(v), this->c3)));
  }
};

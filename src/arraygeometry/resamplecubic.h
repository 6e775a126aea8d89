// Cubic resampling: the input's vectors are the control points of a
// Catmull-Rom spline through all of them, sampled at the output's count of
// evenly spaced positions, component by component, in the input's own
// units. One member per vectordim and scalar type, strided and compact.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

#include "contscalararray.h"
#include "filtertable.h"
#include "percomponent.h"
#include "resampleplan.h"
#include "samplestore.h"
#include "scalarruns.h"

namespace resampledetail {

// The start or end extrapolation 2a - b: in single precision for float,
// exactly in 64 bits for the integer types (the 32-bit ones overflow their
// own width), then rounded to single precision.
template <typename T>
inline float extrapolated(T a, T b) {
  if constexpr (std::is_same_v<T, float>)
    return 2.0f * a - b;
  else
    return static_cast<float>(2 * int64_t(a) - int64_t(b));
}

// The weights of a block of four outputs, weight by weight, one lane per
// output, each product and difference rounded to single precision as the
// scalar steps would be.
struct cubicweights {
  __m128 w[4];
};

inline cubicweights cubicweightsof(__m128 u) {
  const __m128 u2 = _mm_mul_ps(u, u);
  const __m128 u3 = _mm_mul_ps(u2, u);
  const __m128 u3times3 = _mm_mul_ps(_mm_set1_ps(3.0f), u3);
  return {{_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), u2), u3), u),
           _mm_add_ps(_mm_sub_ps(u3times3, _mm_mul_ps(_mm_set1_ps(5.0f), u2)), _mm_set1_ps(2.0f)),
           _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(4.0f), u2), u3times3), u),
           _mm_sub_ps(u3, u2)}};
}

// The weighted sum of the four neighbours, halved, added in neighbour
// order, with the weights of lane j. uint32 forms it in double precision
// from the exact products of the single-precision weights and values.
template <typename T, typename Lane>
inline auto cubicvalue(const cubicweights& weights, Lane j, float q0, float q1, float q2, float q3) {
  const float w0 = lanevalue(weights.w[0], j), w1 = lanevalue(weights.w[1], j),
              w2 = lanevalue(weights.w[2], j), w3 = lanevalue(weights.w[3], j);
  if constexpr (std::is_same_v<T, uint32_t>)
    return 0.5 * (((double(w0) * q0 + double(w1) * q1) + double(w2) * q2) + double(w3) * q3);
  else
    return 0.5f * (((w0 * q0 + w1 * q1) + w2 * q2) + w3 * q3);
}

}  // namespace resampledetail

template <uint32_t vectordim, typename T, bool compact>
__attribute__((flatten)) uint32_t resamplecubic(const scalararray* ret, const scalararray* arg0,
                                                uint32_t mode) {
  using namespace resampledetail;
  resampleplan plan;
  if (!planresample(ret, arg0, mode, plan)) return 1;
  const vectorsof<const T, compact> in(arg0, vectordim);
  const vectorsof<T, compact> out(ret, vectordim);
  const uint32_t n = plan.n;

  // Mode 0 extends the curve by one extrapolated point at each end.
  float start[vectordim] = {}, end[vectordim] = {};
  if (mode == mode_open) {
    percomponent(vectordim, [&](uint32_t c) {
      start[c] = extrapolated(readscalar(in.at(0) + c), readscalar(in.at(1) + c));
      end[c] = extrapolated(readscalar(in.at(n - 1) + c), readscalar(in.at(n - 2) + c));
    });
  }
  // Control point j >= -1 into q: past the ends the extrapolations in mode
  // 0, the index modulo n otherwise; nothing outside 0 to n - 1 is read.
  auto point = [&](int64_t j, float* q) {
    const float* fixed = nullptr;
    uint64_t index = 0;
    if (mode != mode_open)
      index = wrappedindex(j, n);
    else if (j < 0)
      fixed = start;
    else if (j >= int64_t(n))
      fixed = end;
    else
      index = uint64_t(j);
    const T* v = in.at(index);
    // One test per point, so that each copy moves the vector whole.
    if (fixed)
      percomponent(vectordim, [&](uint32_t c) { q[c] = fixed[c]; });
    else
      percomponent(vectordim, [&](uint32_t c) { q[c] = samplestore::valueof(readscalar(v + c)); });
  };

  // The window of the four neighbours of segment k, as floats: four rows
  // reached through a rotating set of pointers, so that an advance
  // overwrites the oldest row with the next control point instead of
  // moving the others, and the rows stay in memory, read as whole vectors.
  float rows[4][vectordim];
  float* q[4] = {rows[0], rows[1], rows[2], rows[3]};
  for (int64_t j = 0; j < 4; ++j) point(j - 1, q[j]);
  walkoutputblocks(
      plan,
      [&](uint32_t k) {
        float* const oldest = q[0];
        q[0] = q[1];
        q[1] = q[2];
        q[2] = q[3];
        q[3] = oldest;
        point(int64_t(k) + 2, q[3]);
      },
      cubicweightsof,
      [&](uint32_t i, const cubicweights& weights, auto j) {
        T* o = out.at(i);
        percomponent(vectordim, [&](uint32_t c) {
          samplestore::store(o + c, cubicvalue<T>(weights, j, q[0][c], q[1][c], q[2][c], q[3][c]));
        });
      });
  return 0;
}

template <bool compact>
struct resamplecubicfamily {
  template <uint32_t vectordim, typename T>
  static constexpr filterentry member = resamplefn(resamplecubic<vectordim, T, compact>);
};

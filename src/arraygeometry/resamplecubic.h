// Cubic resampling: the input's vectors are the control points of a
// Catmull-Rom spline through all of them, sampled at the output's count of
// evenly spaced positions, component by component, in the input's own
// units. One member per vectordim and scalar type, strided and compact.
#pragma once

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

// The weighted sum of the four neighbours, halved, added in neighbour
// order. uint32 forms it in double precision from the exact products of
// the single-precision weights and values.
template <typename T>
inline auto cubicvalue(const float* w, float q0, float q1, float q2, float q3) {
  if constexpr (std::is_same_v<T, uint32_t>)
    return 0.5 *
           (((double(w[0]) * q0 + double(w[1]) * q1) + double(w[2]) * q2) + double(w[3]) * q3);
  else
    return 0.5f * (((w[0] * q0 + w[1] * q1) + w[2] * q2) + w[3] * q3);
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
  walkoutputs(
      plan,
      [&](uint32_t k) {
        float* const oldest = q[0];
        q[0] = q[1];
        q[1] = q[2];
        q[2] = q[3];
        q[3] = oldest;
        point(int64_t(k) + 2, q[3]);
      },
      [&](uint32_t i, float u) {
        const float u2 = u * u;
        const float u3 = u2 * u;
        const float w[4] = {(2.0f * u2 - u3) - u, (3.0f * u3 - 5.0f * u2) + 2.0f,
                            (4.0f * u2 - 3.0f * u3) + u, u3 - u2};
        T* o = out.at(i);
        percomponent(vectordim, [&](uint32_t c) {
          samplestore::store(o + c, cubicvalue<T>(w, q[0][c], q[1][c], q[2][c], q[3][c]));
        });
      });
  return 0;
}

template <bool compact>
struct resamplecubicfamily {
  template <uint32_t vectordim, typename T>
  static constexpr filterentry member = resamplefn(resamplecubic<vectordim, T, compact>);
};

// Normalised arc length of a polyline: for every point the length from the
// first point up to it over the whole length, and the whole length. One
// pass measures, one pass scales by the reciprocal of the total.
#pragma once

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "arraygeometry/vectorwalk.h"
#include "fourlane.h"

// Points of d floats, distance sqrt(dx² + dy² + ...) added from the first
// component on; |dx| for d = 1.
template <uint32_t d>
struct pointmetric {
  static constexpr uint32_t dim = d;
  using point = floatvector<d>;

  static point load(const unsigned char* at) { return loadvector<d>(at); }
  static float distance(const point& from, const point& to) {
    floatvector<d> delta;
    percomponent(d, [&](uint32_t c) { delta[c] = to[c] - from[c]; });
    if constexpr (d == 1) {
      return std::fabs(delta[0]);
    } else {
      return std::sqrt(sumofsquares(delta));
    }
  }
};

// Points of four floats moved whole; the distance counts x, y, z only and
// adds dz² + dy² + dx² from the lanes of the squared difference.
template <bool aligned>
struct vector4metric {
  static constexpr uint32_t dim = 4;
  using point = __m128;

  static point load(const unsigned char* at) { return load4<aligned>(at); }
  static float distance(point from, point to) {
    const __m128 delta = _mm_sub_ps(to, from);
    float squares[4];
    _mm_storeu_ps(squares, _mm_mul_ps(delta, delta));
    return std::sqrt((squares[2] + squares[1]) + squares[0]);
  }
};

// value(k) is the address of ret's float k, point(k) that of arg0's point k.
template <typename Metric, uint32_t group, typename Value, typename Point>
float arclengthpasses(uint32_t n, const Value& value, const Point& point) {
  storefloat(value(0), 0.0f);
  float acc = 0.0f;
  typename Metric::point previous = Metric::load(point(0));
  ingroups<group>(n - 1, [&](uint32_t k) {
    const typename Metric::point next = Metric::load(point(k + 1));
    acc = acc + Metric::distance(previous, next);
    previous = next;
    storefloat(value(k + 1), acc);
  });
  const float total = acc;
  // All points equal: every value is already 0, which stands rather than
  // the 0 x infinity of scaling by 1 / 0.
  if (total == 0.0f) return total;
  const float f = 1.0f / total;
  ingroups<group>(n - 1, [&](uint32_t k) { storefloat(value(k + 1), loadfloat(value(k + 1)) * f); });
  return total;
}

// ret takes its `stride` unchanged (one float per point); arg0 its stride
// in whole points.
template <typename Metric>
float arclengthof(const scalararray* ret, const scalararray* arg0) {
  const uint32_t n = std::min(ret->count, arg0->count);
  if (n == 0) return 0.0f;
  unsigned char* values = static_cast<unsigned char*>(ret->data);
  const unsigned char* points = static_cast<const unsigned char*>(arg0->data);
  const size_t valuestep = ret->stride;
  const size_t pointstep = wholevectorstride(arg0->stride, Metric::dim);
  constexpr size_t pointbytes = Metric::dim * sizeof(float);
  if (valuestep == 1 && pointstep == Metric::dim) {
    return arclengthpasses<Metric, 8>(
        n, [&](uint32_t k) { return values + k * sizeof(float); },
        [&](uint32_t k) { return points + k * pointbytes; });
  }
  return arclengthpasses<Metric, 4>(
      n, [&](uint32_t k) { return values + k * valuestep * sizeof(float); },
      [&](uint32_t k) { return points + k * pointstep * sizeof(float); });
}

template <uint32_t d>
float arclength(const scalararray* ret, const scalararray* arg0) {
  return arclengthof<pointmetric<d>>(ret, arg0);
}

// Aligned points take aligned loads; others are accepted and take
// unaligned ones, with the same results.
inline float arclength4lanes(const scalararray* ret, const scalararray* arg0) {
  return isaligned16(arg0->data) ? arclengthof<vector4metric<true>>(ret, arg0)
                                 : arclengthof<vector4metric<false>>(ret, arg0);
}

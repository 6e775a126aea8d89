// The saturation bounds of the saturating operations, looked up by the
// output's type, and the one clamp rule every kernel applies with them.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "contscalararray.h"

// Signed lower bounds are symmetric to the upper ones, and the 32-bit
// types take the 16-bit bounds; float clamps to 0.0 and 1.0.
inline constexpr int32_t satmin[scalartypecount] = {0, -127, 0, -32767, 0, -32767, 0};
inline constexpr int32_t satmax[scalartypecount] = {1, 127, 255, 32767, 65535, 32767, 65535};
static_assert(satmin[0] <= 0 && satmin[1] <= 0 && satmin[2] <= 0 && satmin[3] <= 0 && satmin[4] <= 0 &&
                  satmin[5] <= 0 && satmin[6] <= 0,
              "no lower bound lies above 0, which a kernel may rely on for unsigned results");

// A saturating result before it is clamped: a float for float, the exact
// value in 64 bits for the integers.
template <typename T>
using satvalue = std::conditional_t<std::is_floating_point_v<T>, float, int64_t>;

template <typename T>
struct satbounds {
  satvalue<T> lo;
  satvalue<T> hi;
};

// The bounds of the output's `type`, read once per call by the member of
// scalar T. A `type` word that is no scalar type takes the member's own
// row rather than a read past the tables.
template <typename T>
satbounds<T> satboundsof(uint32_t rettype) {
  const uint32_t row = rettype < scalartypecount ? rettype : scalartypeof<T>;
  return {static_cast<satvalue<T>>(satmin[row]), static_cast<satvalue<T>>(satmax[row])};
}

// lo when lo > v, else hi when v > hi, else v: ordered comparisons, so a
// float NaN passes unchanged and -0.0 stays -0.0.
template <typename V>
V saturate(V v, V lo, V hi) {
  return lo > v ? lo : (v > hi ? hi : v);
}

// The four-lane clamp to [0.0, 1.0]: the minimum with 1.0, then the
// maximum with 0.0, each keeping the constant when its comparison fails,
// so a NaN lane becomes 1.0 and a -0.0 lane +0.0.
inline __m128 saturate4(__m128 v, __m128 zero, __m128 one) {
  return _mm_max_ps(_mm_min_ps(v, one), zero);
}

// How the sampling and resampling kernels take stored scalars as numbers,
// blend them and store their results: raw values, never normalised (a
// uint8 200 is 200.0), and results back into the scalar type by truncation
// toward zero without clamping, through defined conversions only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "floattoint.h"
#include "scalarruns.h"

namespace samplestore {

// The stored value as a float: exact for the 8- and 16-bit types, rounded
// to nearest for int32 and uint32 (uint32 as an unsigned value).
template <typename T>
inline float valueof(T stored) {
  return static_cast<float>(stored);
}

// The linear blend (b - a) * t + a, each operation rounded to F: single
// precision in the sampling and resampling kernels, double in the uint32
// resamplers.
template <typename F>
inline F lerp(F a, F b, F t) {
  return (b - a) * t + a;
}

// int32 results can leave the range only through the single-precision
// rounding of values near its limits (2147483647 becomes 2^31): they are
// held at the nearest limit. A NaN, which integer inputs cannot produce,
// stores 0 as it does in every other integer type.
inline int32_t storedint32(double x) {
  if (x >= 2147483648.0) return INT32_MAX;
  if (x <= -2147483649.0) return INT32_MIN;
  if (x != x) return 0;
  return static_cast<int32_t>(x);
}

// A result of a float member is stored as it is (NaN included); the 8- and
// 16-bit types keep the low bits of the 32-bit truncation; uint32 keeps the
// low 32 bits of the 64-bit truncation; int32 as above.
template <typename T, typename Value>
inline void store(T* at, Value x) {
  if constexpr (std::is_same_v<T, float>) {
    static_assert(std::is_same_v<Value, float>, "float results are single precision");
    writescalar(at, x);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    writescalar(at, storedint32(x));
  } else {
    writescalar(at, truncstore<T>(x));
  }
}

}  // namespace samplestore

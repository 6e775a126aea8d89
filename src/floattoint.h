// Float-to-integer truncations with the results of the x86 conversion
// instructions written out, so that no conversion is undefined in C++:
// a NaN or a value outside the target range gives the "integer
// indefinite" value, the most negative integer of the target width.
#pragma once

#include <cstdint>

inline int32_t truncint32(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  return INT32_MIN;
}

inline int64_t truncint64(double x) {
  if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<int64_t>(x);
  return INT64_MIN;
}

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

// The store of a truncated float in each integer type, as the x86 stores
// do it: the 8- and 16-bit types keep the low bits of the 32-bit
// truncation, int32 is that truncation, and uint32 keeps the low 32 bits
// of the 64-bit one (so a NaN gives 0 in every type but int32).
template <typename T>
T truncstore(double x) {
  static_assert(sizeof(T) <= 4, "an integer type of at most 32 bits");
  if constexpr (sizeof(T) < 4)
    return static_cast<T>(static_cast<uint32_t>(truncint32(x)));
  else if constexpr (static_cast<T>(-1) < T(0))
    return truncint32(x);
  else
    return static_cast<uint32_t>(static_cast<uint64_t>(truncint64(x)));
}

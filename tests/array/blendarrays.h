// Arrays for the blend kernel tests: records over storage with guard
// scalars on both sides, placed a chosen number of scalars past a 16-byte
// boundary, and the storage a blend is expected to leave.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blendreference.h"

// A value of array `which` at scalar k: ordinary values only (no NaN, no
// -0.0), so that the four-lane maddsat clamp agrees with the scalar one;
// for the integers a mix of small values and values near the limits.
template <typename T>
T testvalue(uint32_t which, size_t k) {
  const uint32_t h = static_cast<uint32_t>((k + 1) * 2654435761u + which * 40503u);
  if constexpr (std::is_same_v<T, float>) {
    return static_cast<float>(int32_t(h % 201) - 100) / 64.0f;
  } else {
    const T near[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1), T(-1)};
    return h % 4 == 0 ? near[(h >> 8) % 5] : static_cast<T>(h >> 13);
  }
}

template <typename T>
struct guardedarray {
  static constexpr size_t guard = 16;  // scalars on each side of the record's storage
  std::vector<T> storage;
  size_t first;  // index of the record's first scalar
  scalararray record;

  // Values from testvalue(which, ...) in the record's storage, guards of
  // another value around it.
  guardedarray(uint32_t which, uint32_t vectordim, uint32_t count, uint32_t stride,
               size_t offset = 0, uint32_t type = scalartypeof<T>) {
    const size_t footprint = count == 0 ? 0 : size_t(count - 1) * stride + vectordim;
    storage.assign(2 * guard + 16 + footprint, T(99));
    first = guard + offset;
    while ((reinterpret_cast<uintptr_t>(storage.data() + first - offset) & 15) != 0) ++first;
    for (size_t k = 0; k < footprint; ++k) storage[first + k] = testvalue<T>(which, k);
    record = {type, vectordim, count, stride, storage.data() + first};
  }
  guardedarray(const guardedarray&) = delete;

  T value(size_t k) const { return storage[first + k]; }
};

template <typename T>
std::string storagediff(const std::vector<T>& got, const std::vector<T>& expected, size_t first) {
  for (size_t k = 0; k < got.size(); ++k)
    if (!samevalue(got[k], expected[k]))
      return "first difference at scalar " + std::to_string(long(k) - long(first)) + ": " +
             std::to_string(+got[k]) + ", expected " + std::to_string(+expected[k]);
  return "";
}

// What ret's storage holds after op over the first n vectors, by the
// rules, read vector by vector as the records describe the arrays.
template <typename T>
std::vector<T> expectedblend(uint32_t op, const guardedarray<T>& ret, const guardedarray<T>& arg0,
                             const guardedarray<T>& arg1, const guardedarray<T>& arg2, uint32_t n) {
  std::vector<T> expected = ret.storage;
  const uint32_t type = scalartypeof<T>;
  const bool broadcast = arg2.record.vectordim == 1;
  for (size_t i = 0; i < n; ++i)
    for (size_t c = 0; c < ret.record.vectordim; ++c)
      expected[ret.first + i * ret.record.stride + c] = referenceblend(
          op, arg0.value(i * arg0.record.stride + c), arg1.value(i * arg1.record.stride + c),
          arg2.value(i * arg2.record.stride + (broadcast ? 0 : c)), referencelo[type],
          referencehi[type]);
  return expected;
}

// The bound the run and region dispatchers put on each array's walk
// before they fill a descriptor: the storage touched must lie in the
// address space.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Whether the first n vectors of `array`, of which `width` scalars each are
// touched, lie in the address space from its data on.
inline bool runfits(const scalararray& array, uint32_t n, uint32_t width) {
  if (n == 0) return true;
  uint64_t scalars, bytes;
  if (__builtin_mul_overflow(uint64_t(n - 1), uint64_t(array.stride), &scalars) ||
      __builtin_add_overflow(scalars, uint64_t(width), &scalars) ||
      __builtin_mul_overflow(scalars, uint64_t(typesize[array.type]), &bytes))
    return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(array.data);
  return bytes <= UINTPTR_MAX - start;
}

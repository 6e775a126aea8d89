// Addresses of path points in a float array of at least three components.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Point k taken by the stride: `stride` * k floats after data.
inline const char* pathpointbystride(const scalararray* path, uint32_t k) {
  return static_cast<const char*>(path->data) + uint64_t(k) * path->stride * sizeof(float);
}

// Point k (k < count) at the address vectorptr gives, `vectordim` * k
// floats after data, as for a compact array. When the stride is below the
// vectordim that address may lie past the array's storage; the point is
// then taken by the stride, which always lies inside it.
inline const char* pathpointbyvectordim(const scalararray* path, uint32_t k) {
  const uint64_t storage = uint64_t(path->count - 1) * path->stride + path->vectordim;
  if (uint64_t(k) * path->vectordim + 3 > storage) return pathpointbystride(path, k);
  return static_cast<const char*>(vectorptr(path, k));
}

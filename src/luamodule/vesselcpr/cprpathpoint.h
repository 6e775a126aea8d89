// Addresses of path points in a float array of at least three components.
#pragma once

#include <cstdint>

#include "contscalararray.h"
#include "recordstorage.h"

// Point k taken by the stride: `stride` * k floats after data.
inline const char* pathpointbystride(const scalararray* path, uint32_t k) {
  return static_cast<const char*>(path->data) + uint64_t(k) * path->stride * sizeof(float);
}

// Point k (k < count) at the address vectorptr gives, `vectordim` * k
// floats after data, as for a compact array. When the stride is below the
// vectordim that address may lie past the array's storage; the point is
// then taken by the stride, which always lies inside it.
inline const char* pathpointbyvectordim(const scalararray* path, uint32_t k) {
  if (const unsigned char* point = storedvector(path, k, 3 * sizeof(float)))
    return reinterpret_cast<const char*>(point);
  return pathpointbystride(path, k);
}

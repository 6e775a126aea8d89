// The storage a host record describes, and addresses inside it.
//
// A record's storage runs from `data` over `count` vectors `stride`
// scalars apart, `vectordim` scalars each; the volume tools address
// vector i at i * `vectordim` scalars (as `vectorptr` does), so they keep
// to the smaller of that extent and count * vectordim scalars. Sizes are
// computed in 128 bits: no record can make them wrap.
#pragma once

#include <cstdint>

#include "checkedsize.h"
#include "contscalararray.h"

// Bytes from `data` to the end of the first `vectors` vectors walked by
// the stride (0 for none); `type` must be a scalar type.
inline checkedsize stridedbytes(const scalararray* array, uint64_t vectors) {
  if (vectors == 0) return 0;
  return (checkedsize(vectors - 1) * array->stride + array->vectordim) * typesize[array->type];
}

// Bytes of the storage; 0 for an unknown `type`, for `count` 0 and for a
// record whose storage would run past the end of the address space.
inline uint64_t storagebytes(const scalararray* array) {
  if (array->type >= scalartypecount || array->count == 0) return 0;
  const checkedsize packed = checkedsize(array->count) * array->vectordim * typesize[array->type];
  const checkedsize strided = stridedbytes(array, array->count);
  const checkedsize bytes = packed < strided ? packed : strided;
  const uint64_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(array->data);
  return bytes <= room ? bytes.value() : 0;
}

// Bytes from one vector to the next as `vectorptr` steps.
inline uint64_t vectorbytes(const scalararray* array) {
  return array->type < scalartypecount ? uint64_t(array->vectordim) * typesize[array->type] : 0;
}

// The address of vector i when i < `count` and the `bytes` bytes from it
// lie inside the storage; null otherwise.
inline unsigned char* storedvector(const scalararray* array, uint64_t i, uint64_t bytes) {
  if (i >= array->count) return nullptr;
  const checkedsize offset = checkedsize(i) * vectorbytes(array);
  if (offset + bytes > storagebytes(array)) return nullptr;
  return static_cast<unsigned char*>(array->data) + offset.value();
}

// The aligned vector4 gate: a float run or region may go four lanes at a
// time with aligned moves only when every vector it touches starts on a
// 16-byte boundary.
#pragma once

#include <cstdint>

#include "fourlane.h"
#include "scalarregions.h"
#include "scalarruns.h"

// The descriptor's vectordim is 4, every array's data is 16-byte aligned
// and every stride a multiple of 4 floats (0 included). The last input is
// held to it in broadcast mode too, though only one float of each of its
// vectors is read.
template <uint32_t arrays>
bool alignedvector4(const rundesc<arrays>& desc, const void* const (&data)[arrays]) {
  if (desc.vectordim != 4) return false;
  for (uint32_t a = 0; a < arrays; ++a)
    if (!isaligned16(data[a]) || desc.stride[a] % 4 != 0) return false;
  return true;
}

// The same for a region, whose every row skip and slice skip must also be
// a multiple of 16 bytes so that every row starts aligned.
template <uint32_t arrays>
bool alignedvector4(const regiondesc<arrays>& desc, const void* const (&data)[arrays]) {
  if (desc.vectordim != 4) return false;
  for (uint32_t a = 0; a < arrays; ++a)
    if (!isaligned16(data[a]) || desc.stride[a] % 4 != 0 || desc.skip[a].rowskip % 16 != 0 ||
        desc.skip[a].sliceskip % 16 != 0)
      return false;
  return true;
}

// The one walk over the components of a vector: every family's
// per-vector body goes through it, so that vectordim is tested in one place
// and each case is unrolled.
#pragma once

#include <cstdint>

// Calls each(c) for the components c of a vector of `vectordim` (1 to 4),
// from the last to the first. False, calling nothing, for any other
// vectordim.
template <typename Each>
inline bool percomponent(uint32_t vectordim, Each&& each) {
  switch (vectordim) {
    case 4: each(3u); [[fallthrough]];
    case 3: each(2u); [[fallthrough]];
    case 2: each(1u); [[fallthrough]];
    case 1: each(0u); return true;
    default: return false;
  }
}

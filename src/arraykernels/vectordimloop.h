// The per-pass twin of percomponent: a kernel fixes the vectordim of a pass
// or row once, so that each dimension has its own loop over the vectors
// and percomponent, given a constant, unrolls to straight-line code.
#pragma once

#include <cstdint>
#include <type_traits>

template <uint32_t vectordim>
using vectordimconstant = std::integral_constant<uint32_t, vectordim>;

// Calls loop(vectordimconstant<vectordim>()) for a vectordim of 1 to 4;
// false, calling nothing, for any other.
template <typename Loop>
inline bool withvectordim(uint32_t vectordim, Loop&& loop) {
  switch (vectordim) {
    case 1: loop(vectordimconstant<1>()); return true;
    case 2: loop(vectordimconstant<2>()); return true;
    case 3: loop(vectordimconstant<3>()); return true;
    case 4: loop(vectordimconstant<4>()); return true;
    default: return false;
  }
}

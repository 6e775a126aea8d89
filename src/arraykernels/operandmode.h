// How the last input of a two-input or blend kernel meets the components
// of a vector, and the shape test that picks the mode or refuses the call.
#pragma once

#include <cstdint>

#include "contscalararray.h"

enum class operandmode : uint32_t {
  broadcast,   // the first scalar of the last input's vector serves every component
  fullvector,  // component c meets component c of the last input
};

// The shape test, from the records' `vectordim` words only: the last input
// fits when it has one component or as many as arg0.
inline bool shapefits(const scalararray& arg0, const scalararray& last) {
  return last.vectordim == 1 || last.vectordim == arg0.vectordim;
}

// The mode the last input's record asks for (a one-component arg0 gives the
// same results in either).
inline operandmode modeof(const scalararray& last) {
  return last.vectordim == 1 ? operandmode::broadcast : operandmode::fullvector;
}

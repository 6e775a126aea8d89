// Conversion between scalar types: the input type's value range mapped
// onto the output type's.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Converts the first min(counts) vectors of sarrayIn into sarrayOut.
// 0 when done; 1, with nothing written, when the vectordims differ, a
// stride is 0 or the vectordim lies outside 1 to 4.
uint32_t convert(const scalararray* sarrayOut, const scalararray* sarrayIn);

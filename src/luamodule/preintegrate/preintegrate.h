// Pre-integration: an N x N RGBA table from a transfer function of N
// colour-and-extinction entries.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Writes the table into out; 0 when written, 1 when the arrays are
// refused (nothing written).
uint32_t preintbuild(const scalararray* out, const scalararray* tf);

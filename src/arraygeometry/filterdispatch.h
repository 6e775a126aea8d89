// The callers' entry points to filtertable: each picks the member by the
// arrays' `type` and `vectordim` and refuses, writing nothing, what the
// table has no member for or what would take a member outside the
// storage the records describe. 0 when done, 1 when refused.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Samples the grid at coord (normalised, per axis wrapped where wrap is
// nonzero) into grid->vectordim floats at out. Refuses a grid whose count
// does not hold the W * H * D vectors of dims.
uint32_t sample(float* out, const scalararray* grid, const uint32_t* dims, const float* coord,
                const int32_t* wrap);

enum resamplefamily : uint32_t { resample_cubic = 0, resample_linear = 1 };

// Resamples arg0 into ret's count of vectors in `mode`, by the compact
// member when both arrays are compact. Refuses arrays of different types
// or vectordims, and arrays whose storage runs past the address space;
// the member itself refuses m < n and n < 2.
uint32_t resample(resamplefamily family, const scalararray* ret, const scalararray* arg0,
                  uint32_t mode);

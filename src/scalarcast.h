// Raw casts between scalar types: every stored scalar converted as a plain
// cast of the number (widened, narrowed to its low bits, truncated from
// float, rounded to float), with no scaling and no clamping.
#pragma once

#include <array>
#include <cstdint>

#include "contscalararray.h"

// A member casts the first min(counts) vectors of sarrayIn into sarrayOut,
// reading the output's vectordim components of every input vector.
using typecastfn = void (*)(const scalararray* sarrayOut, const scalararray* sarrayIn);

// Index: output type * 7 + input type.
extern const std::array<typecastfn, scalartypecount * scalartypecount> typecasttable;

// The dispatcher: picks the member by the two records' types. 0 when done;
// 1, with nothing written, when a type is not a scalar type or the input's
// vectors hold fewer components than the output's.
uint32_t cast(const scalararray* sarrayOut, const scalararray* sarrayIn);

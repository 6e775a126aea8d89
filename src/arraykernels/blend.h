// The blend kernels: lerp, lerpinv, madd and maddsat of ret from arg0,
// arg1 and the weight arg2, over runs and regions of every scalar type,
// with their per-type tables and dispatchers.
#pragma once

#include <array>
#include <cstdint>

#include "contscalararray.h"
#include "scalarregions.h"
#include "scalarruns.h"

// A member reads its four arrays as the scalars of the slot's type and
// takes their extent and strides from the descriptor. 1 for an operation
// outside lerp to maddsat; 0 when done, and also when the weight's shape
// does not fit arg0's (neither one component nor as many); a refused call
// writes nothing and leaves the descriptor untouched.
using blend1dfn = uint32_t (*)(uint32_t op, rundesc<4>* desc, const scalararray* ret,
                               const scalararray* arg0, const scalararray* arg1,
                               const scalararray* arg2);
using blend3dfn = uint32_t (*)(uint32_t op, regiondesc<4>* desc, const scalararray* ret,
                               const scalararray* arg0, const scalararray* arg1,
                               const scalararray* arg2);
extern const std::array<blend1dfn, scalartypecount> blend1dtable;
extern const std::array<blend3dfn, scalartypecount> blend3dtable;

// ret from arg0, arg1 and the weight arg2 over the first min(counts)
// vectors, grouped into fours where that reads every array as the kernels
// would vector by vector. 1, with nothing written, for a foreign
// operation, arrays of different scalar types, a ret vectordim outside 1
// to 4, an arg0 or arg1 of fewer components than ret, a weight of neither
// one component nor arg0's, or a run that would not fit the descriptor's
// words or an array's storage the address space; else 0.
uint32_t blend(const scalararray* ret, uint32_t op, const scalararray* arg0,
               const scalararray* arg1, const scalararray* arg2);

// The same over the box of `size` at the four places; fillregion's
// refusals besides. An empty box gives 0.
uint32_t blendregion(const regionplace& ret, uint32_t op, const regionplace& arg0,
                     const regionplace& arg1, const regionplace& arg2, const regionsize& size);

// The two-input kernels: ret = arg0 op arg1 for the operations add to
// divsat, over runs (binop1d) and 3D regions (binop3d), one member per
// scalar type, the float members with four-lane paths for aligned vector4
// data; and the dispatchers that describe a run or a box from the records.
#pragma once

#include <array>
#include <cstdint>

#include "contscalararray.h"
#include "scalarregions.h"
#include "scalarruns.h"

// Members return 0 whether they did the run or region, refused the shapes
// or were given a foreign operation (see binop1d_float for its exception).
using binop1dfn = uint32_t (*)(uint32_t op, rundesc<3>* desc, const scalararray* ret,
                               const scalararray* arg0, const scalararray* arg1);
using binop3dfn = uint32_t (*)(uint32_t op, regiondesc<3>* desc, const scalararray* ret,
                               const scalararray* arg0, const scalararray* arg1);
extern const std::array<binop1dfn, scalartypecount> binop1dtable;
extern const std::array<binop3dfn, scalartypecount> binop3dtable;

// The four-lane paths of the float members, for descriptors that pass the
// aligned vector4 gate: they walk the caller's moving pointers in place and
// return 1, touching nothing, for a foreign operation, else 0. A run path
// leaves a tail of fewer than four scalars described for the scalar code;
// a region path walks the whole region.
uint32_t binop1d_ssebroadcast(uint32_t op, rundesc<3>* desc, float** ret, const float** arg0,
                              const float** arg1);
uint32_t binop1d_ssefullvector(uint32_t op, rundesc<3>* desc, float** ret, const float** arg0,
                               const float** arg1);
uint32_t binop3d_ssebroadcast(uint32_t op, regiondesc<3>* desc, float** ret, const float** arg0,
                              const float** arg1);
uint32_t binop3d_ssefullvector(uint32_t op, regiondesc<3>* desc, float** ret, const float** arg0,
                               const float** arg1);

// ret = arg0 op arg1 over the first min(counts) vectors. 1, with nothing
// written, for a foreign operation, arrays of different scalar types, a
// ret vectordim outside 1 to 4, an arg0 of fewer components than ret, an
// arg1 of neither one component nor arg0's, or a run that would not fit
// the descriptor's words or the address space; else 0.
uint32_t binop(const scalararray* ret, uint32_t op, const scalararray* arg0,
               const scalararray* arg1);

// The same over the box of `size` at the three places; fillregion's
// refusals besides. An empty box gives 0.
uint32_t binopregion(const regionplace& ret, uint32_t op, const regionplace& arg0,
                     const regionplace& arg1, const regionsize& size);

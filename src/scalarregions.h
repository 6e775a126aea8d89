// Regions: the description of a walk over a 3D box of vectors and its row
// step, the clear and copy region kernels with their per-type tables, and
// the dispatcher that places a box of a volume in a descriptor.
#pragma once

#include <array>
#include <cstdint>

#include "contscalararray.h"
#include "scalarruns.h"

// Bytes added to an array's walk pointer after a row, and on top of that
// after the last row of a slice.
struct regionskip {
  uint32_t rowskip;
  uint32_t sliceskip;
};

// A region walk over `arrays` arrays (1 for a clear, 2 for a copy, 3 for a
// two-input operation, 4 for a blend). Strides (in scalars) and skips are
// in array order, indexed like the strides of a run (retstride, ...).
template <uint32_t arrays>
struct regiondesc {
  uint32_t stride[arrays];
  regionskip skip[arrays];
  uint32_t rowsperslice;
  uint32_t vectordim;
  uint32_t rows;  // rows still to do; a kernel counts it down to 0
  uint32_t vectorsperrow;
};
static_assert(sizeof(regiondesc<1>) == 28 && sizeof(regiondesc<2>) == 40 &&
                  sizeof(regiondesc<3>) == 52 && sizeof(regiondesc<4>) == 64,
              "a region descriptor is 7, 10, 13 or 16 32-bit words");

// After a row: one row fewer to do, and every walk pointer jumps the gap
// to the next row, and the gap to the next slice when the rows left fill
// whole slices (so a partial slice comes first).
template <uint32_t arrays>
void nextrow(regiondesc<arrays>& desc, unsigned char* (&walk)[arrays]) {
  desc.rows -= 1;
  const bool sliceend = desc.rows % desc.rowsperslice == 0;
  // One addition per skip: their 32-bit sum could wrap.
  for (uint32_t a = 0; a < arrays; ++a) {
    walk[a] += desc.skip[a].rowskip;
    if (sliceend) walk[a] += desc.skip[a].sliceskip;
  }
}

// A region without rows, or whose slices have none, is empty. The two-input
// and blend kernels leave such a descriptor as given, and no walk ever
// divides by its rows per slice.
template <uint32_t arrays>
bool emptyregion(const regiondesc<arrays>& desc) {
  return desc.rows == 0 || desc.rowsperslice == 0;
}

// The walk of every region kernel: `dorow` does one row from the walk
// pointers and leaves them at its end, then `nextrow` joins the next row.
// A region of no rows or of no rows per slice is empty; either way the
// descriptor ends with `rows` 0.
template <uint32_t arrays, typename Row>
void walkregion(regiondesc<arrays>& desc, unsigned char* (&walk)[arrays], const Row& dorow) {
  if (desc.rowsperslice == 0) {
    desc.rows = 0;
    return;
  }
  while (desc.rows != 0) {
    dorow(walk);
    nextrow(desc, walk);
  }
}

using clear3dfn = uint32_t (*)(uint32_t op, regiondesc<1>* desc, const scalararray* ret);
using copy3dfn = uint32_t (*)(uint32_t op, regiondesc<2>* desc, const scalararray* ret,
                              const scalararray* arg0);
extern const std::array<clear3dfn, scalartypecount> clear3dtable;
extern const std::array<copy3dfn, scalartypecount> copy3dtable;

// Where one array's box lies: its volume and the box's first vector.
struct regionplace {
  const scalararray3d* volume;
  uint32_t x, y, z;
};

// The box size shared by the arrays of a walk: vectors per row, rows per
// slice, slices.
struct regionsize {
  uint32_t w, h, d;
};

// Describes the walk over the box of `size` at places[a] of each array
// (ret first) and gives each array's record, moved to its box's first
// vector, in placed[a]. A vector of a volume lies `stride` scalars after
// the one before it. False when a type is not a scalar type or differs
// from ret's, when an input's vectors hold fewer components than ret's
// (the last input may hold one, which the kernels broadcast), when a box
// does not lie inside its volume or the box's vectors not inside the
// volume's storage, or when a descriptor word would not fit in 32 bits.
// An empty box gives a descriptor of no rows.
template <uint32_t arrays>
bool fillregion(regiondesc<arrays>& desc, scalararray (&placed)[arrays],
                const regionplace (&places)[arrays], const regionsize& size);

// The region dispatchers of the clear and the copy: 0 when done, 1 when
// fillregion refuses the box, with nothing written.
uint32_t clearregion(const regionplace& ret, const regionsize& size);
uint32_t copyregion(const regionplace& ret, const regionplace& arg0, const regionsize& size);

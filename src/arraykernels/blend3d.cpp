// The blend region kernels: the run kernels' per-vector code walked row by
// row and slice by slice; the float member hands an aligned vector4 region
// whole to its four-lane paths.
#include <type_traits>

#include "arraykernels/alignedvector4.h"
#include "arraykernels/blend.h"
#include "arraykernels/blendlanes.h"
#include "arraykernels/blendwalk.h"
#include "typetable.h"

namespace {

template <typename T>
uint32_t blend3d(uint32_t op, regiondesc<4>* desc, const scalararray* ret,
                 const scalararray* arg0, const scalararray* arg1, const scalararray* arg2) {
  // The shape test comes before the operation test, so a weight that does not fit arg0 gives 0
  // even when the operation is foreign too.
  if (!shapefits(*arg0, *arg2)) return 0;
  const operandmode mode = modeof(*arg2);
  // Tested ahead of emptiness, so a foreign operation gives 1 on an empty region as well; it also
  // means the result of withblendcall below can be ignored.
  if (!isblendop(op)) return 1;
  if (emptyregion(*desc)) return 0;
  blendpointers<T> start = blendstart<T>(ret, arg0, arg1, arg2);
  if constexpr (std::is_same_v<T, float>) {
    if (alignedvector4(*desc, {ret->data, arg0->data, arg1->data, arg2->data})) {
      const blendregionlanesfn lanes =
          mode == operandmode::broadcast ? blend3d_ssebroadcast : blend3d_ssefullvector;
      // Nothing is left for the scalar walk, unlike in the run kernel: each vector of the region
      // is itself a full group of four, so no tail can remain.
      return lanes(op, desc, &start.ret, &start.arg0, &start.arg1, &start.arg2);
    }
  }
  const satbounds<T> bounds = satboundsof<T>(ret->type);
  const uint32_t vectordim = desc->vectordim;
  const uint32_t vectors = desc->vectorsperrow;
  unsigned char* walk[4];
  tobytes(walk, start);
  withblendcall(op, mode, [&](auto blendop, auto blendmode) {
    // The pointers travel as bytes because row skips are byte counts, while strides count scalars.
    // With T float, three vectors at stride 4 move a pointer 48 bytes; storing `at` back into
    // `row` makes the next skip start from there.
    walkregion(*desc, walk, [&](unsigned char* (&row)[4]) {
      blendpointers<T> at = frombytes<T>(row);
      const bool known = withvectordim(vectordim, [&](auto dim) {
        blendvectors<blendop, blendmode, dim>(at, vectors, desc->stride, bounds);
      });
      if (!known) checked(false, blendline<T>(blendop, blendmode), expr_nevergethere);
      tobytes(row, at);
    });
  });
  return 0;
}

struct blend3dfamily {
  template <typename T>
  static constexpr blend3dfn member = blend3d<T>;
};

}  // namespace

const std::array<blend3dfn, scalartypecount> blend3dtable = typetable<blend3dfamily>();

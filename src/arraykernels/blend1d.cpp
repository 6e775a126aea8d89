// The blend run kernels: one member per scalar type, the float one handing
// aligned vector4 runs to its four-lane paths and finishing their tail.
#include <type_traits>

#include "arraykernels/alignedvector4.h"
#include "arraykernels/blend.h"
#include "arraykernels/blendlanes.h"
#include "arraykernels/blendwalk.h"
#include "typetable.h"

namespace {

template <typename T>
uint32_t blend1d(uint32_t op, rundesc<4>* desc, const scalararray* ret, const scalararray* arg0,
                 const scalararray* arg1, const scalararray* arg2) {
  if (!shapefits(*arg0, *arg2)) return 0;
  const operandmode mode = modeof(*arg2);
  blendpointers<T> at = blendstart<T>(ret, arg0, arg1, arg2);
  if constexpr (std::is_same_v<T, float>) {
    if (alignedvector4(*desc, {ret->data, arg0->data, arg1->data, arg2->data})) {
      const blendrunlanesfn lanes =
          mode == operandmode::broadcast ? blend1d_ssebroadcast : blend1d_ssefullvector;
      const uint32_t result = lanes(op, desc, &at.ret, &at.arg0, &at.arg1, &at.arg2);
      if (desc->total == 0) return result;
    }
  }
  const satbounds<T> bounds = satboundsof<T>(ret->type);
  const bool blends = withblendcall(op, mode, [&](auto blendop, auto blendmode) {
    do {
      const bool known = withvectordim(desc->vectordim, [&](auto dim) {
        blendvectors<blendop, blendmode, dim>(at, desc->count, desc->stride, bounds);
      });
      if (!known) checked(false, blendline<T>(blendop, blendmode), expr_nevergethere);
      nextpass(*desc);
    } while (desc->total != 0);
  });
  return blends ? 0 : 1;
}

struct blend1dfamily {
  template <typename T>
  static constexpr blend1dfn member = blend1d<T>;
};

}  // namespace

// Signed and unsigned types of one width read their scalars differently:
// every type has its own member.
const std::array<blend1dfn, scalartypecount> blend1dtable = typetable<blend1dfamily>();

// What the blend run and region kernels share: the moving pointers of a
// walk, the per-vector code, the choice of operation and mode once per
// call, and the lines of their reports.
#pragma once

#include <cstdint>
#include <type_traits>

#include "arraykernels/blendrules.h"
#include "arraykernels/operandmode.h"
#include "arraykernels/saturation.h"
#include "arraykernels/withconstant.h"
#include "checks.h"
#include "percomponent.h"
#include "scalarruns.h"

// Where a walk stands in each array: ret, arg0, arg1 and the weight.
template <typename T>
struct blendpointers {
  T* ret;
  const T* arg0;
  const T* arg1;
  const T* arg2;
};

template <typename T>
blendpointers<T> blendstart(const scalararray* ret, const scalararray* arg0,
                            const scalararray* arg1, const scalararray* arg2) {
  return {static_cast<T*>(ret->data), static_cast<const T*>(arg0->data),
          static_cast<const T*>(arg1->data), static_cast<const T*>(arg2->data)};
}

template <typename T>
void advance(blendpointers<T>& at, const uint32_t (&stride)[4]) {
  at.ret += stride[retstride];
  at.arg0 += stride[arg0stride];
  at.arg1 += stride[arg1stride];
  at.arg2 += stride[arg2stride];
}

// A region walk moves the pointers by byte skips between rows (nextrow).
template <typename T>
void tobytes(unsigned char* (&walk)[4], const blendpointers<T>& at) {
  walk[0] = reinterpret_cast<unsigned char*>(at.ret);
  walk[1] = reinterpret_cast<unsigned char*>(const_cast<T*>(at.arg0));
  walk[2] = reinterpret_cast<unsigned char*>(const_cast<T*>(at.arg1));
  walk[3] = reinterpret_cast<unsigned char*>(const_cast<T*>(at.arg2));
}
template <typename T>
blendpointers<T> frombytes(unsigned char* const (&walk)[4]) {
  return {reinterpret_cast<T*>(walk[0]), reinterpret_cast<const T*>(walk[1]),
          reinterpret_cast<const T*>(walk[2]), reinterpret_cast<const T*>(walk[3])};
}

// `count` vectors of `vectordim` components from `walk` on; after each
// vector every pointer moves by its stride (in array order). Pointers,
// strides and bounds are copied into locals first: a store of a char type
// could alias the descriptor or the caller's pointers.
template <uint32_t op, operandmode mode, uint32_t vectordim, typename T>
void blendvectors(blendpointers<T>& walk, uint32_t count, const uint32_t (&strides)[4],
                  const satbounds<T>& walkbounds) {
  blendpointers<T> at = walk;
  const uint32_t stride[4] = {strides[0], strides[1], strides[2], strides[3]};
  const satbounds<T> bounds = walkbounds;
  for (uint32_t i = 0; i < count; ++i) {
    const auto component = [&](uint32_t c, T t) {
      writescalar(at.ret + c, blendof<op>(readscalar(at.arg0 + c), readscalar(at.arg1 + c), t, bounds));
    };
    if constexpr (mode == operandmode::broadcast) {
      // The vector's one weight is read before the vector is written, so
      // ret may lie over the weight's storage.
      const T t = readscalar(at.arg2);
      percomponent(vectordim, [&](uint32_t c) { component(c, t); });
    } else {
      percomponent(vectordim, [&](uint32_t c) { component(c, readscalar(at.arg2 + c)); });
    }
    advance(at, stride);
  }
  walk = at;
}

// Calls each(op, mode) with both as compile-time constants, once per call;
// false, calling nothing, for an operation outside lerp to maddsat.
template <typename Each>
bool withblendcall(uint32_t op, operandmode mode, Each&& each) {
  return withoperationmode<op_lerp, op_maddsat>(op, mode, each);
}

// The line of the "never get here" report of the member of T.
template <typename T>
constexpr int32_t blendline(uint32_t op, operandmode mode) {
  return blendlines[std::is_same_v<T, float> ? 0 : 1][mode == operandmode::fullvector ? 1 : 0]
                   [op - op_lerp];
}

// The blend operations on one component: a from arg0, b from arg1, the
// weight t, all of the member's scalar type. Integer rules work on the
// stored values with exact intermediates and keep the low bits of what
// they store; float rules round every step to single precision in the
// order written (the build forbids contraction into fused multiply-adds).
#pragma once

#include <cstdint>
#include <type_traits>

#include "arraykernels/saturation.h"
#include "arraykernels/withconstant.h"
#include "scalarruns.h"
#include "typetable.h"

namespace blendrulesdetail {

// An exact integer as sign and magnitude. The products of two 32-bit
// values reach (2^32 - 1)^2 in magnitude, beyond int64_t; no wider type
// exists on every target.
struct exactint {
  bool negative;
  uint64_t magnitude;
};

inline uint64_t magnitudeof(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }

// x * y for |x|, |y| < 2^32.
inline exactint exactproduct(int64_t x, int64_t y) {
  return {(x < 0) != (y < 0), magnitudeof(x) * magnitudeof(y)};
}

// v modulo 2^64: its two's-complement bits.
inline uint64_t wrapped(const exactint& v) { return v.negative ? 0 - v.magnitude : v.magnitude; }

// v modulo 2^64.
inline uint64_t wordof(int64_t v) { return static_cast<uint64_t>(v); }

// The low bits of v as T: every integer rule stores its result this way.
template <typename T>
T storedof(uint64_t v) {
  return static_cast<T>(static_cast<unsignedofwidth<T>>(v));
}

// a + (b - a) * t / hi, the quotient truncated toward zero; hi is at
// least 1 (1 when ret's type word names float).
template <typename T>
T lerpint(T a, T b, T t, int64_t hi) {
  exactint step = exactproduct(int64_t(b) - int64_t(a), t);
  step.magnitude /= uint64_t(hi);
  return storedof<T>(wordof(a) + wrapped(step));
}

template <typename T>
T maddsatint(T a, T b, T t, const satbounds<T>& bounds) {
  exactint product = exactproduct(b, t);
  // a and the bounds lie within +-2^32, so a product beyond 2^33 gives the
  // same clamped result as 2^33 of its sign, and the sum then fits int64_t.
  const uint64_t far = uint64_t(1) << 33;
  if (product.magnitude > far) product.magnitude = far;
  const int64_t sum = product.negative ? int64_t(a) - int64_t(product.magnitude)
                                       : int64_t(a) + int64_t(product.magnitude);
  return storedof<T>(wordof(saturate(sum, bounds.lo, bounds.hi)));
}

}  // namespace blendrulesdetail

// One component of operation `op` (lerp, lerpinv, madd or maddsat), with
// the bounds of ret's type for the integers (satboundsof). The float rules
// read no bounds: their weight scale is 1.0 and maddsat clamps to 0.0 and
// 1.0, letting a NaN through and keeping -0.0.
template <uint32_t op, typename T>
T blendof(T a, T b, T t, const satbounds<T>& bounds) {
  static_assert(op >= op_lerp && op <= op_maddsat, "a blend operation");
  if constexpr (std::is_same_v<T, float>) {
    (void)bounds;
    if constexpr (op == op_lerp) return (b - a) * t + a;
    if constexpr (op == op_lerpinv) return (b - a) * (1.0f - t) + a;
    if constexpr (op == op_madd) return t * b + a;
    if constexpr (op == op_maddsat) {
      return saturate(t * b + a, 0.0f, 1.0f);
    }
  } else {
    using namespace blendrulesdetail;
    if constexpr (op == op_lerp) return lerpint(a, b, t, bounds.hi);
    if constexpr (op == op_lerpinv) {
      // hi - t in the width of T, read back as T: a negative weight of a
      // signed type wraps (int8 -1 gives -128).
      return lerpint(a, b, storedof<T>(wordof(bounds.hi) - wordof(t)), bounds.hi);
    }
    if constexpr (op == op_madd) return storedof<T>(wordof(a) + wordof(b) * wordof(t));
    if constexpr (op == op_maddsat) return maddsatint(a, b, t, bounds);
  }
}

inline bool isblendop(uint32_t op) { return op >= op_lerp && op <= op_maddsat; }

// Calls each(op) with a blend operation as a constant, so that a kernel
// decides the operation once per call; false, calling nothing, for any
// other code.
template <typename Each>
bool withblendop(uint32_t op, Each&& each) {
  return withconstant<op_lerp, op_maddsat>(op, each);
}

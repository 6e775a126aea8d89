// What the two-input operations compute for one element of each scalar
// type, and the one per-vector body that the run and region kernels share.
// Integer arithmetic is written so that no operand makes it undefined:
// wrapping operations in unsigned 32-bit arithmetic, saturating ones on the
// exact value in 64 bits, and every division tested for its divisor first.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "arraykernels/operandmode.h"
#include "arraykernels/saturation.h"
#include "arraykernels/withconstant.h"
#include "checks.h"
#include "percomponent.h"
#include "scalarruns.h"

// The operations of the two-input kernels.
constexpr bool isbinop(uint32_t op) { return op >= op_add && op <= op_divsat; }

// The low bits of a 32-bit result in T (two's complement for a signed T).
template <typename T>
constexpr T wrapto(uint32_t v) {
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

// The exact value of a saturating integer operation, before its clamp. A
// zero divisor counts as a quotient of the dividend's sign times infinity
// (0 for a zero dividend), as the float division does.
template <uint32_t op, typename T>
int64_t exactvalue(T a, T b) {
  const int64_t x = a, y = b;
  if constexpr (op == op_addsat) {
    return x + y;
  } else if constexpr (op == op_subsat) {
    return x - y;
  } else if constexpr (op == op_mulsat) {
    // Only two uint32 values can leave 64 signed bits, and then far above
    // every bound.
    int64_t product;
    return __builtin_mul_overflow(x, y, &product) ? std::numeric_limits<int64_t>::max() : product;
  } else {
    static_assert(op == op_divsat, "a saturating operation");
    if (y == 0) return x > 0 ? std::numeric_limits<int64_t>::max() : x < 0 ? std::numeric_limits<int64_t>::min() : 0;
    return x / y;  // truncates toward zero; 32-bit operands cannot overflow it
  }
}

// r = a op b for one component, with the bounds of the output's type.
template <uint32_t op, typename T>
T binopelement(T a, T b, satbounds<T> bounds) {
  if constexpr (op == op_min) {
    return a < b ? a : b;  // ordered: ties and NaNs give b
  } else if constexpr (op == op_max) {
    return a > b ? a : b;
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (op == op_add) {
      return a + b;
    } else if constexpr (op == op_sub) {
      return a - b;
    } else if constexpr (op == op_mul) {
      return a * b;
    } else if constexpr (op == op_div) {
      return a / b;  // IEEE: a zero divisor gives an infinity or NaN
    } else {
      constexpr uint32_t plain = op - (op_addsat - op_add);
      static_assert(plain >= op_add && plain <= op_div, "a saturating operation");
      return saturate(binopelement<plain>(a, b, bounds), bounds.lo, bounds.hi);
    }
  } else if constexpr (op == op_add) {
    return wrapto<T>(uint32_t(a) + uint32_t(b));
  } else if constexpr (op == op_sub) {
    return wrapto<T>(uint32_t(a) - uint32_t(b));
  } else if constexpr (op == op_mul) {
    // The low bits of a product are those of the unsigned product; a uint16
    // product in int would overflow.
    return wrapto<T>(uint32_t(a) * uint32_t(b));
  } else if constexpr (op == op_div) {
    if (b == 0) return 0;
    // The one quotient that does not fit: the most negative value by -1
    // wraps to itself.
    if constexpr (std::is_signed_v<T>)
      if (b == T(-1)) return wrapto<T>(0u - uint32_t(a));
    return static_cast<T>(a / b);
  } else {
    // The clamped value fits the member's type whenever ret's `type` is the
    // member's own; for a foreign one its low bits are stored. A sum,
    // product or quotient of unsigned values is never below any lower bound.
    const int64_t v = exactvalue<op, T>(a, b);
    if constexpr (std::is_unsigned_v<T> && op != op_subsat)
      return wrapto<T>(static_cast<uint32_t>(v > bounds.hi ? bounds.hi : v));
    else
      return wrapto<T>(static_cast<uint32_t>(saturate(v, bounds.lo, bounds.hi)));
  }
}

// One vector of `vectordim` (1 to 4) components; false, writing nothing,
// for any other. In broadcast mode the operand's one scalar is read before
// the vector is written, so that ret may be arg1 itself; every other
// component is read just before the same component of ret is written.
template <uint32_t op, operandmode mode, typename T>
bool binopvector(T* ret, const T* arg0, const T* arg1, uint32_t vectordim,
                 satbounds<T> bounds) {
  if constexpr (mode == operandmode::broadcast) {
    const T b = readscalar(arg1);
    return percomponent(vectordim, [&](uint32_t c) {
      writescalar(ret + c, binopelement<op>(readscalar(arg0 + c), b, bounds));
    });
  } else {
    return percomponent(vectordim, [&](uint32_t c) {
      writescalar(ret + c, binopelement<op>(readscalar(arg0 + c), readscalar(arg1 + c), bounds));
    });
  }
}

// The line a vectordim outside 1 to 4 is reported with, by operation and
// mode.
template <uint32_t op, operandmode mode>
constexpr int32_t binopline() {
  constexpr int32_t broadcast[] = {line_addbroadcast,    line_subbroadcast,    line_mulbroadcast,
                                   line_divbroadcast,    line_minbroadcast,    line_maxbroadcast,
                                   line_addsatbroadcast, line_subsatbroadcast, line_mulsatbroadcast,
                                   line_divsatbroadcast};
  constexpr int32_t fullvector[] = {line_addfullvector,    line_subfullvector,    line_mulfullvector,
                                    line_divfullvector,    line_minfullvector,    line_maxfullvector,
                                    line_addsatfullvector, line_subsatfullvector, line_mulsatfullvector,
                                    line_divsatfullvector};
  return mode == operandmode::broadcast ? broadcast[op - op_add] : fullvector[op - op_add];
}

// Calls each(op) with a two-input operation as a constant, once per call,
// so that every operation has its own loop; false for any other code.
template <typename Each>
bool withbinop(uint32_t op, Each&& each) {
  return withconstant<op_add, op_divsat>(op, each);
}

// The same for the operation and the mode together.
template <typename Each>
bool withbinopmode(uint32_t op, operandmode mode, Each&& each) {
  return withoperationmode<op_add, op_divsat>(op, mode, each);
}

// Values a kernel decides once per call, pass or row (its operation, the
// operand mode, a vectordim) turned into compile-time constants, so that
// each value has its own loop and percomponent, given a constant vectordim,
// unrolls to straight-line code.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "arraykernels/operandmode.h"

namespace withconstantdetail {
template <uint32_t first, typename Each, uint32_t... k>
bool withconstant(uint32_t value, Each& each, std::integer_sequence<uint32_t, k...>) {
  return ((value == first + k && (each(std::integral_constant<uint32_t, first + k>()), true)) || ...);
}
}  // namespace withconstantdetail

// Calls each(std::integral_constant<uint32_t, value>()) for a value of
// first to last; false, calling nothing, for any other.
template <uint32_t first, uint32_t last, typename Each>
bool withconstant(uint32_t value, Each&& each) {
  static_assert(first <= last, "a range of values");
  return withconstantdetail::withconstant<first>(
      value, each, std::make_integer_sequence<uint32_t, last - first + 1>());
}

// A vectordim of 1 to 4.
template <typename Loop>
bool withvectordim(uint32_t vectordim, Loop&& loop) {
  return withconstant<1, 4>(vectordim, loop);
}

// Calls each(op, mode) with an operation of first to last and the operand
// mode, both constants; false, calling nothing, for another operation.
template <uint32_t first, uint32_t last, typename Each>
bool withoperationmode(uint32_t op, operandmode mode, Each&& each) {
  return withconstant<first, last>(op, [&](auto code) {
    if (mode == operandmode::broadcast)
      each(code, std::integral_constant<operandmode, operandmode::broadcast>());
    else
      each(code, std::integral_constant<operandmode, operandmode::fullvector>());
  });
}

// Drives one test body over every scalar type of the library's type list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "contscalararray.h"

// The C++ scalar and the `type` value of one list entry.
template <uint32_t id>
struct typeentry {
  using type = scalarof<id>;
  static constexpr uint32_t value = id;
};

namespace eachtypedetail {
template <typename Each, size_t... id>
void foreachtype(Each& each, std::index_sequence<id...>) {
  (
      [&] {
        SCOPED_TRACE("scalar type " + std::to_string(id));
        each(typeentry<id>{});
      }(),
      ...);
}
}  // namespace eachtypedetail

// Calls each(typeentry<type>{}) for the seven types in `scalartype` order.
template <typename Each>
void foreachtype(Each&& each) {
  eachtypedetail::foreachtype(each, std::make_index_sequence<scalartypecount>());
}

// Calls each(typeentry<type>{}) for the type whose value is `type` only.
template <typename Each>
void fortype(uint32_t type, Each&& each) {
  foreachtype([&](auto entry) {
    if (decltype(entry)::value == type) each(entry);
  });
}

template <typename T>
std::vector<T> typedvalues(const std::vector<double>& values) {
  std::vector<T> typed;
  for (double v : values) typed.push_back(static_cast<T>(v));
  return typed;
}

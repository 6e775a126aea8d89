// The library's type list as GoogleTest types, for typed test suites.
#pragma once

#include <gtest/gtest.h>

#include <tuple>

#include "contscalararray.h"

namespace scalartypelistdetail {
template <typename Tuple>
struct gtesttypes;
template <typename... T>
struct gtesttypes<std::tuple<T...>> {
  using type = ::testing::Types<T...>;
};
}  // namespace scalartypelistdetail

using everyscalartype = scalartypelistdetail::gtesttypes<scalartypes>::type;

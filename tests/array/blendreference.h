// What the blend tests compare with: the element rules written out a
// second way (integers in x87 long double, whose 64-bit significand holds
// every product of two 32-bit values exactly; floats a step at a time in
// double, rounded to single after each step), and the type list for tests
// over every scalar type.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <vector>

#include "arraykernels/blend.h"
#include "arraykernels/saturation.h"
#include "contscalararray.h"
#include "floatbits.h"
#include "scalarruns.h"
#include "scalartypelist.h"

static_assert(std::numeric_limits<long double>::digits >= 64, "the reference needs x87 long double");


// The saturation bounds of each type as the rules state them.
constexpr int32_t referencelo[scalartypecount] = {0, -127, 0, -32767, 0, -32767, 0};
constexpr int32_t referencehi[scalartypecount] = {1, 127, 255, 32767, 65535, 32767, 65535};

// The low bits of an integer value in T.
template <typename T>
T wrapinto(long double v) {
  const long double m = std::ldexp(1.0L, 8 * sizeof(T));
  long double r = std::fmod(v, m);
  if (r < 0) r += m;
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<uint64_t>(r)));
}

template <typename T>
T referenceblend(uint32_t op, T a, T b, T t, int32_t lo, int32_t hi) {
  if constexpr (std::is_same_v<T, float>) {
    (void)lo;
    (void)hi;
    const auto f = [](double x) { return static_cast<float>(x); };
    const float d = f(double(b) - a);
    switch (op) {
      case op_lerp: return f(double(f(double(d) * t)) + a);
      case op_lerpinv: return f(double(f(double(d) * f(1.0 - t))) + a);
      case op_madd: return f(double(f(double(t) * b)) + a);
      case op_maddsat: {
        const float v = f(double(f(double(t) * b)) + a);
        return 0.0f > v ? 0.0f : v > 1.0f ? 1.0f : v;
      }
    }
    return 0;
  } else {
    const long double la = a, lb = b, lt = t;
    switch (op) {
      case op_lerp: return wrapinto<T>(la + std::trunc((lb - la) * lt / hi));
      case op_lerpinv: {
        const long double u = wrapinto<T>(hi - lt);
        return wrapinto<T>(la + std::trunc((lb - la) * u / hi));
      }
      case op_madd: return wrapinto<T>(std::fmod(lb * lt, std::ldexp(1.0L, 8 * sizeof(T))) + la);
      case op_maddsat: {
        const long double s = lb * lt + la;
        return static_cast<T>(s < lo ? lo : s > hi ? hi : static_cast<int64_t>(s));
      }
    }
    return 0;
  }
}

// Calls f(T()) with the C++ scalar of `type`.
template <typename F>
void withscalartype(uint32_t type, F&& f) {
  switch (type) {
    case type_float: f(float()); break;
    case type_int8: f(int8_t()); break;
    case type_uint8: f(uint8_t()); break;
    case type_int16: f(int16_t()); break;
    case type_uint16: f(uint16_t()); break;
    case type_int32: f(int32_t()); break;
    case type_uint32: f(uint32_t()); break;
  }
}

// Equal values; for floats equal bits, or NaN on both sides.
template <typename T>
bool samevalue(T x, T y) {
  if constexpr (std::is_same_v<T, float>)
    return bitsof(x) == bitsof(y) || (std::isnan(x) && std::isnan(y));
  else
    return x == y;
}

// The member of T over a run of a.size() / vectordim vectors, every array
// compact, the weight of one component per vector (broadcast) or of
// vectordim; ret's record carries `rettype`.
template <typename T>
std::vector<T> blendvectors(uint32_t op, const std::vector<T>& a, const std::vector<T>& b,
                            const std::vector<T>& t, uint32_t vectordim,
                            uint32_t rettype = scalartypeof<T>) {
  const uint32_t n = static_cast<uint32_t>(a.size() / vectordim);
  const uint32_t weightdim = static_cast<uint32_t>(t.size() / n);
  std::vector<T> r(a.size(), T(7));
  const uint32_t type = scalartypeof<T>;
  scalararray ret = {rettype, vectordim, n, vectordim, r.data()};
  scalararray arg0 = {type, vectordim, n, vectordim, const_cast<T*>(a.data())};
  scalararray arg1 = {type, vectordim, n, vectordim, const_cast<T*>(b.data())};
  scalararray arg2 = {type, weightdim, n, weightdim, const_cast<T*>(t.data())};
  rundesc<4> desc = {vectordim, {vectordim, vectordim, vectordim, weightdim}, n * vectordim, n};
  EXPECT_EQ(blend1dtable[type](op, &desc, &ret, &arg0, &arg1, &arg2), 0u);
  EXPECT_EQ(desc.total, 0u);
  return r;
}

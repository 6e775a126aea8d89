// The element rules of the blend operations, through the members of every
// type, against the rules written out a second way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blendreference.h"

namespace {

// Inputs where the rules are most likely to break: the type's own limits, and the values around
// its saturation bound, which for the 32-bit types lies far below the limit (32767 for int32_t,
// 65535 for uint32_t).
template <typename T>
std::vector<T> edgevalues() {
  if constexpr (std::is_same_v<T, float>) {
    using limits = std::numeric_limits<float>;
    // Returned as listed, without the sort and unique of the integer branch: NaN has no place in
    // an ordering by <, and 0.0f and -0.0f compare equal, so one of them would be dropped.
    return {0.0f,           -0.0f,         1.0f,         -1.0f,        0.5f,
            2.0f,           1.0f / 3,      0.1f,         limits::max(), -limits::max(),
            limits::infinity(), -limits::infinity(), limits::quiet_NaN(), limits::denorm_min(),
            -limits::denorm_min(), limits::min()};
  } else {
    using limits = std::numeric_limits<T>;
    const int64_t hi = referencehi[scalartypeof<T>];
    std::vector<T> values;
    // Candidates are formed in long double and wrapped into T, so one list serves all integer
    // types. For int8_t, hi + 1 is 128 and becomes -128; for uint8_t, -1 becomes 255 and hi / 2
    // truncates to 127.
    for (long double v : {0.0L, 1.0L, -1.0L, (long double)limits::min(), limits::min() + 1.0L,
                          (long double)limits::max(), limits::max() - 1.0L, (long double)hi,
                          (long double)-hi, hi / 2.0L, hi + 1.0L, 64.0L})
      values.push_back(wrapinto<T>(std::trunc(v)));
    // unique drops only neighbouring duplicates, so the sort must come first. For uint8_t the
    // twelve candidates shrink to six: 0, 1, 64, 127, 254, 255.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
  }
}

template <typename T>
class BlendRules : public ::testing::Test {};
TYPED_TEST_SUITE(BlendRules, everyscalartype);

// Every triple of edge values, in both operand modes: vectors of three
// components that share their weight, given once per vector (broadcast)
// or with every component (fullvector). Three components keep the float
// member in its scalar code.
TYPED_TEST(BlendRules, EdgeValuesInBothModesFollowTheRules) {
  using T = TypeParam;
  const std::vector<T> values = edgevalues<T>();
  std::vector<T> a, b, t, weight;
  for (T w : values) {
    for (T x : values)
      for (T y : values) {
        a.push_back(x);
        b.push_back(y);
        t.push_back(w);
      }
    // Padding within the weight loop keeps a vector from straddling two weights, which one
    // broadcast weight could not express. The 16 float values give 256 pairs per weight, filled up
    // to 258 by repeating the last pair.
    while (a.size() % 3 != 0) {
      a.push_back(a.back());
      b.push_back(b.back());
      t.push_back(w);
    }
  }
  // One weight per group of three; blendvectors derives the weight's component count from the
  // sizes, so t runs as fullvector and this array as broadcast.
  for (size_t k = 0; k < t.size(); k += 3) weight.push_back(t[k]);
  const uint32_t type = scalartypeof<T>;
  for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
    const std::vector<T> fullvector = blendvectors(op, a, b, t, 3);
    const std::vector<T> broadcast = blendvectors(op, a, b, weight, 3);
    int failures = 0;
    // Stops after ten mismatches per operation, so that a broken rule doesn't flood the log.
    for (size_t k = 0; k < a.size() && failures < 10; ++k) {
      const T expected = referenceblend(op, a[k], b[k], t[k], referencelo[type], referencehi[type]);
      const bool ok = samevalue(fullvector[k], expected) && samevalue(broadcast[k], expected);
      // The unary plus promotes the 8-bit types to int; without it they would print as characters.
      EXPECT_TRUE(ok) << "op " << op << " a " << +a[k] << " b " << +b[k] << " t " << +t[k]
                      << ": expected " << +expected << ", fullvector " << +fullvector[k]
                      << ", broadcast " << +broadcast[k];
      failures += !ok;
    }
  }
}

// A weight of hi is the whole step and 0 none; lerpinv swaps the two.
TYPED_TEST(BlendRules, IntegerLerpEndsAtItsInputs) {
  using T = TypeParam;
  if constexpr (!std::is_same_v<T, float>) {
    // The full weight is the saturation bound, not the type's maximum: (b - a) * hi / hi gives
    // back b - a exactly, with nothing lost to truncation.
    const T hi = T(referencehi[scalartypeof<T>]);
    const std::vector<T> values = edgevalues<T>();
    std::vector<T> a, b;
    for (T x : values)
      for (T y : values) {
        a.push_back(x);
        b.push_back(y);
      }
    const std::vector<T> full(a.size(), hi), none(a.size(), T(0));
    EXPECT_EQ(blendvectors(op_lerp, a, b, full, 1), b);
    EXPECT_EQ(blendvectors(op_lerp, a, b, none, 1), a);
    EXPECT_EQ(blendvectors(op_lerpinv, a, b, none, 1), b);
    EXPECT_EQ(blendvectors(op_lerpinv, a, b, full, 1), a);
  }
}

// One row for any scalar type: double holds every 32-bit integer and every float exactly. A row's
// values must fit its type, since converting an out-of-range double to an integer is undefined.
struct workedvalue {
  uint32_t type;
  uint32_t op;
  double a, b, t, r;
};

// The stated results, and float results that a fused multiply-add would
// change (t * b and (b - a) * t round to 1.0 before the sum).
const workedvalue workedvalues[] = {
    {type_int8, op_lerp, -100, 100, 64, 0},
    {type_int8, op_lerp, 100, -100, 64, 0},
    {type_uint8, op_lerp, 10, 250, 128, 130},
    {type_uint8, op_lerp, 250, 10, 128, 130},
    {type_uint8, op_lerp, 10, 250, 255, 250},
    {type_uint8, op_lerpinv, 10, 250, 0, 250},
    {type_uint8, op_lerpinv, 10, 250, 255, 10},
    {type_int8, op_lerpinv, 0, 10, -1, -10},
    {type_int16, op_lerp, 0, 1000, 16384, 500},
    {type_uint16, op_lerp, 0, 65535, 65535, 65535},
    {type_uint16, op_lerp, 65535, 0, 32768, 32767},
    {type_uint32, op_lerp, 1000, 200, 16384, 800},
    {type_int32, op_lerp, -100, 100, 8192, -50},
    {type_uint8, op_madd, 200, 10, 10, 44},
    {type_uint8, op_maddsat, 200, 10, 10, 255},
    {type_int8, op_maddsat, -100, -50, 3, -127},
    {type_int32, op_maddsat, 0, 200, 200, 32767},
    {type_uint16, op_maddsat, 0, 65535, 65535, 65535},
    {type_uint16, op_maddsat, 100, 30, 20, 700},
    {type_float, op_lerp, 0.25, 0.75, 0.5, 0.5},
    {type_float, op_lerpinv, 0.25, 0.75, 0.25, 0.625},
    {type_float, op_maddsat, 0.5, 2.0, 0.5, 1.0},
    {type_float, op_madd, -1, 0.1f, 10, 0.0},
    {type_float, op_lerp, -1, 2, 1.0f / 3, 0.0},
    // Intermediates beyond 2^63: (2^32 - 1)^2 / 65535 truncates to
    // 281479271612415, whose low 32 bits are 4294901759.
    {type_uint32, op_lerp, 0, 4294967295.0, 4294967295.0, 4294901759.0},
    {type_uint32, op_lerp, 4294967295.0, 0, 4294967295.0, 65536},
    {type_uint32, op_maddsat, 4294967295.0, 4294967295.0, 4294967295.0, 65535},
    {type_int32, op_lerp, -2147483648.0, 2147483647.0, -2147483648.0, 2147287034},
    {type_int32, op_maddsat, 2147483647.0, -2147483648.0, 2147483647.0, -32767},
};

TEST(BlendRules, WorkedValues) {
  for (const workedvalue& row : workedvalues) {
    // Turns the row's runtime type into a compile-time T; the argument matters only for its type.
    withscalartype(row.type, [&](auto zero) {
      using T = decltype(zero);
      const std::vector<T> r = blendvectors<T>(row.op, {T(row.a)}, {T(row.b)}, {T(row.t)}, 1);
      EXPECT_TRUE(samevalue(r[0], T(row.r)))
          << "type " << row.type << " op " << row.op << " a " << row.a << " b " << row.b << " t "
          << row.t << ": " << +r[0] << ", expected " << row.r;
      if constexpr (std::is_same_v<T, float>) {
        // For a = -1, b = 0.1f, t = 10 the product rounds to 1.0f and the sum is +0.0; an
        // unrounded product would leave about 1.5e-8.
        if (row.r == 0) {
          EXPECT_EQ(bitsof(r[0]), 0u) << "+0.0 expected, op " << row.op;
        }
      }
    });
  }
}

// The bounds come from ret's type word; one that names no scalar type
// gives the member its own.
TEST(BlendRules, BoundsFollowRetsTypeWord) {
  const std::vector<int16_t> a = {0, 0}, b = {300, 100}, t = {1, 2};
  // The int16_t member still runs; only the type word in ret's record differs. The sums 300 and
  // 200 both clamp to int8's 127, while under word 99 they pass int16's bound unchanged.
  EXPECT_EQ(blendvectors<int16_t>(op_maddsat, a, b, t, 1, type_int8), (std::vector<int16_t>{127, 127}));
  EXPECT_EQ(blendvectors<int16_t>(op_maddsat, a, b, t, 1, 99), (std::vector<int16_t>{300, 200}));
  const std::vector<uint8_t> ua = {10}, ub = {250}, ut = {127};
  // The bound is also lerp's divisor: 240 * 127 / 127 adds 240 and gives 250, whereas uint8's own
  // 255 gives 30480 / 255, truncated to 119, and so 129.
  EXPECT_EQ(blendvectors<uint8_t>(op_lerp, ua, ub, ut, 1, type_int8), (std::vector<uint8_t>{250}));
  EXPECT_EQ(blendvectors<uint8_t>(op_lerp, ua, ub, ut, 1, 7), (std::vector<uint8_t>{129}));
}

}  // namespace

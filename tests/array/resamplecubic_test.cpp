#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "arraygeometry/filtertable.h"
#include "eachtype.h"
#include "resamplerun.h"

namespace {

struct cubiccase {
  uint32_t type;
  std::vector<double> in;
  uint32_t mode;
  uint32_t m;
  std::vector<double> expected;
};

const cubiccase cubiccases[] = {
    // two points: the extrapolated ends make the open curve a straight line
    {type_float, {0, 4}, 0, 5, {0, 1, 2, 3, 4}},
    // the closed two-point curve is one segment with its neighbours wrapped
    {type_float, {0, 4}, 1, 4, {0, 0.625, 2, 3.375}},
    {type_float, {0, 4}, 1, 2, {0, 2}},
    {type_float, {0, 4}, 0, 2, {0, 4}},
    // every second output a control point; the curve closes back to 0
    {type_float, {0, 1, 0, -1}, 1, 8, {0, 0.625, 1, 0.625, 0, -0.625, -1, -0.625}},
    // the dip below 0 and the rise above 255 keep their low 8 bits
    {type_uint8, {0, 0, 255, 255}, 0, 7, {0, 241, 0, 127, 255, 14, 255}},
    // the start extrapolation of uint32 0, 10 is -10, not 2^32 - 10
    {type_uint32, {0, 10}, 0, 5, {0, 2, 5, 7, 10}},
    // the int32 extrapolations 2a - b overflow 32 bits; 2147483647 rounds to
    // 2^31 in single precision and is held at the limit
    {type_int32, {-2147483648.0, 2147483647}, 0, 3, {-2147483648.0, 0, 2147483647}},
    {type_int32, {2147483647, 2147483647}, 1, 2, {2147483647, 2147483647}},
};

TEST(ResampleCubic, WorkedValues) {
  for (const cubiccase& c : cubiccases) {
    fortype(c.type, [&](auto entry) {
      using T = typename decltype(entry)::type;
      for (uint32_t filter : {filter_resamplecubic, filter_resamplecubiccompact}) {
        const resampled<T> r =
            runresample(resamplemember(filter, 1, c.type), c.type, 1, typedvalues<T>(c.in), c.m, c.mode);
        EXPECT_EQ(r.result, 0u);
        EXPECT_EQ(r.values, typedvalues<T>(c.expected))
            << "filter " << filter << ", mode " << c.mode << ", m " << c.m;
      }
    });
  }
}

// Overshoot stored without clamping, in every integer type: the curve
// through 0, 0, M, M dips to -M / 16 and rises to M + M / 16. The 8- and
// 16-bit types keep the low bits, int32 is held at its limit (its M rounds
// to 2^31 first), uint32 keeps the low 32 bits of the 64-bit truncation.
TEST(ResampleCubic, OvershootIsStoredByEachTypesRule) {
  struct overshoot {
    uint32_t type;
    double top, dip, rise;
  };
  const overshoot cases[] = {
      {type_int8, 127, -7, -122},          // -7.94; 134.94 -> 134
      {type_uint8, 255, 241, 14},          // -15.94; 270.94 -> 270
      {type_int16, 32767, -2047, -30722},  // -2047.94; 34814.94 -> 34814
      {type_uint16, 65535, 61441, 4094},   // -4095.94; 69630.94 -> 69630
      {type_int32, 2147483647, -134217728, 2147483647},
      {type_uint32, 4294967295.0, 4026531840.0, 268435216},  // -2^28; 2^32 + 2^28 - 240
  };
  for (const overshoot& c : cases) {
    fortype(c.type, [&](auto entry) {
      using T = typename decltype(entry)::type;
      const resampled<T> r = runresample(resamplemember(filter_resamplecubic, 1, c.type), c.type, 1,
                                         typedvalues<T>({0, 0, c.top, c.top}), 7, 0);
      ASSERT_EQ(r.values.size(), 7u);
      EXPECT_EQ(r.values[1], static_cast<T>(c.dip));
      EXPECT_EQ(r.values[5], static_cast<T>(c.rise));
    });
  }
}

// The choices of the sum: the four weighted neighbours are added in
// neighbour order, ((w0 q0 + w1 q1) + w2 q2) + w3 q3; the uint32 members
// add the exact products of the single-precision weights and values.
TEST(ResampleCubic, SumsTheNeighboursInOrder) {
  const resampled<float> f = runresample(resamplemember(filter_resamplecubic, 1, type_float), type_float, 1,
                                         std::vector<float>{12.75f, -107.375f, 52.125f, 85.0f}, 7, 1);
  EXPECT_EQ(f.values[2], -98.1559677f);  // pairwise or reversed: -98.1559753
  const resampled<uint32_t> u =
      runresample(resamplemember(filter_resamplecubic, 1, type_uint32), type_uint32, 1,
                  std::vector<uint32_t>{162522950u, 828971514u, 991553207u, 205868831u}, 7, 1);
  EXPECT_EQ(u.values[1], 541358011u);  // products rounded to single precision: 541357996
}

TEST(ResampleCubic, ANaNControlPointReachesEveryOutputOfItsWindow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const resampled<float> r = runresample(resamplemember(filter_resamplecubic, 1, type_float), type_float, 1,
                                         std::vector<float>{0.0f, nan}, 3, 0);
  ASSERT_EQ(r.values.size(), 3u);
  for (float v : r.values) EXPECT_TRUE(std::isnan(v));
}

// Refusals leave the output untouched, whatever the mode.
TEST(ResampleCubic, RefusesTooFewControlPointsOrOutputs) {
  struct refusal {
    uint32_t n, m;
  };
  for (const refusal& c : {refusal{0, 4}, refusal{1, 4}, refusal{1, 1}, refusal{3, 2}, refusal{5, 0}})
    for (uint32_t mode : {0u, 1u, 2u})
      for (uint32_t filter : {filter_resamplecubic, filter_resamplecubiccompact}) {
        const std::vector<int16_t> in(c.n, 7);
        const resampled<int16_t> r =
            runresample(resamplemember(filter, 1, type_int16), type_int16, 1, in, c.m, mode);
        EXPECT_EQ(r.result, 1u) << "n " << c.n << ", m " << c.m << ", mode " << mode;
      }
}

TEST(ResampleCubic, RefusesArraysOfDifferentVectordims) {
  float in[6] = {1, 2, 3, 4, 5, 6}, out[6] = {-1, -1, -1, -1, -1, -1};
  const scalararray arg0 = {type_float, 2, 3, 2, in};
  const scalararray ret = {type_float, 3, 2, 3, out};
  EXPECT_EQ(resamplemember(filter_resamplecubic, 2, type_float)(&ret, &arg0, 0), 1u);
  EXPECT_EQ(resamplemember(filter_resamplecubiccompact, 3, type_float)(&ret, &arg0, 0), 1u);
  for (float v : out) EXPECT_EQ(v, -1.0f);
}

// With as many outputs as control points, mode 0 and mode 1 (three points
// or more) land on the control points up to rounding: one unit for the 8-
// and 16-bit types, and for the others the single-precision rounding of
// the window's values (plus that unit for the integers). In mode 0 the last output is the last control
// point for every m, even when the running sum oversteps the last segment.
TEST(ResampleCubic, LandsOnTheControlPoints) {
  std::mt19937 random(7);
  foreachtype([&](auto entry) {
    using T = typename decltype(entry)::type;
    constexpr uint32_t type = decltype(entry)::value;
    std::uniform_int_distribution<int> values(0, 100);
    for (uint32_t n : {3u, 4u, 7u, 10u, 33u}) {
      std::vector<T> in;
      for (uint32_t i = 0; i < n; ++i) in.push_back(static_cast<T>(values(random)));
      auto near = [&](T got, T want) {
        const double rounding = 1e-5 * 100;  // relative to the largest control point
        const double tolerance = std::is_same_v<T, float> ? rounding : 1.0 + rounding;
        return std::fabs(double(got) - double(want)) <= tolerance;
      };
      for (uint32_t mode : {0u, 1u}) {
        const resampled<T> r =
            runresample(resamplemember(filter_resamplecubic, 1, type), type, 1, in, n, mode);
        for (uint32_t i = 0; i < n; ++i)
          EXPECT_PRED2(near, r.values[i], in[i]) << "n " << n << ", mode " << mode << ", output " << i;
      }
      for (uint32_t m = n; m < 4 * n; ++m) {
        const resampled<T> r = runresample(resamplemember(filter_resamplecubic, 1, type), type, 1, in, m, 0);
        EXPECT_PRED2(near, r.values.back(), in.back()) << "n " << n << ", m " << m;
      }
    }
  });
}

TEST(ResampleCubic, ModesOtherThanZeroAndOneAreOneChain) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> values(-50, 50);
  std::vector<float> in;
  for (int i = 0; i < 9; ++i) in.push_back(values(random));
  const resamplefn member = resamplemember(filter_resamplecubic, 1, type_float);
  const resampled<float> two = runresample(member, type_float, 1, in, 40, 2);
  EXPECT_EQ(runresample(member, type_float, 1, in, 40, 7).values, two.values);
  EXPECT_EQ(runresample(member, type_float, 1, in, 40, 0xFFFFFFFFu).values, two.values);
  // m = n in a chain does not land on the control points
  EXPECT_NE(runresample(member, type_float, 1, in, 9, 2).values, in);
  // with two control points every nonzero mode is the same closed segment
  const std::vector<float> pair = {3.0f, -5.0f};
  const resampled<float> closed = runresample(member, type_float, 1, pair, 7, 1);
  for (uint32_t mode : {2u, 7u, 100u})
    EXPECT_EQ(runresample(member, type_float, 1, pair, 7, mode).values, closed.values);
}

}  // namespace

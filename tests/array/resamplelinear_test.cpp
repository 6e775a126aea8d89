#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arraygeometry/filtertable.h"
#include "eachtype.h"
#include "resamplerun.h"

namespace {

struct linearcase {
  uint32_t type;
  std::vector<double> in;
  uint32_t mode;
  uint32_t m;
  std::vector<double> expected;
};

const linearcase linearcases[] = {
    {type_int16, {0, 100, -100}, 0, 5, {0, 50, 100, 0, -100}},
    // a chain stops one spacing short of the last control point
    {type_int16, {0, 100, -100}, 2, 4, {0, 50, 100, 0}},
    // the fifth output falls a hair short of -100 and truncates toward 0
    {type_int16, {0, 100, -100}, 1, 6, {0, 50, 100, 0, -99, -50}},
    // the last output of mode 0 falls one unit short of the last point
    {type_uint8, {10, 20, 30}, 0, 7, {10, 13, 16, 20, 23, 26, 29}},
    {type_uint8, {10, 20, 30}, 1, 6, {10, 15, 20, 25, 30, 20}},
    {type_float, {0, 1, 0, -1}, 1, 8, {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5}},
    {type_float, {0, 4}, 0, 5, {0, 1, 2, 3, 4}},
    {type_float, {0, 4}, 1, 4, {0, 1, 2, 3}},
    // 2147483647 rounds to 2^31 in single precision, held at the limit
    {type_int32, {-2147483648.0, 2147483647}, 0, 3, {-2147483648.0, 0, 2147483647}},
    // a uint32 point within 128 of 2^32 rounds to 2^32, whose low 32 bits
    // are 0
    {type_uint32, {4294967295.0, 0}, 0, 2, {0, 0}},
    {type_uint32, {4294967040.0, 0}, 0, 3, {4294967040.0, 2147483520.0, 0}},
};

TEST(ResampleLinear, WorkedValues) {
  for (const linearcase& c : linearcases) {
    fortype(c.type, [&](auto entry) {
      using T = typename decltype(entry)::type;
      for (uint32_t filter : {filter_resamplelinear, filter_resamplelinearcompact}) {
        const resampled<T> r =
            runresample(resamplemember(filter, 1, c.type), c.type, 1, typedvalues<T>(c.in), c.m, c.mode);
        EXPECT_EQ(r.result, 0u);
        EXPECT_EQ(r.values, typedvalues<T>(c.expected))
            << "filter " << filter << ", mode " << c.mode << ", m " << c.m;
      }
    });
  }
}

// The uint32 members take u as computed in single precision.
TEST(ResampleLinear, Uint32TakesTheSinglePrecisionParameter) {
  const resampled<uint32_t> r =
      runresample(resamplemember(filter_resamplelinear, 1, type_uint32), type_uint32, 1,
                  std::vector<uint32_t>{1415620291u, 2705019614u, 1970543684u}, 7, 1);
  EXPECT_EQ(r.values[1], 1968220094u);  // with the exact product R * t: 1968220074
}

// Two control points in every mode and type: the first output is the first
// point, and only the two points are read (the input block is exactly their
// size).
TEST(ResampleLinear, TwoControlPointsStartAtTheFirst) {
  foreachtype([&](auto entry) {
    using T = typename decltype(entry)::type;
    constexpr uint32_t type = decltype(entry)::value;
    for (uint32_t mode : {0u, 1u, 2u})
      for (uint32_t m = 2; m < 12; ++m)
        for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
          std::vector<T> in;
          for (uint32_t c = 0; c < 2 * vectordim; ++c) in.push_back(static_cast<T>(10 + 20 * c));
          const resampled<T> r = runresample(resamplemember(filter_resamplelinear, vectordim, type), type,
                                             vectordim, in, m, mode);
          ASSERT_EQ(r.result, 0u);
          EXPECT_EQ(std::vector<T>(r.values.begin(), r.values.begin() + vectordim),
                    std::vector<T>(in.begin(), in.begin() + vectordim))
              << "mode " << mode << ", m " << m << ", vectordim " << vectordim;
        }
  });
}

TEST(ResampleLinear, RefusesTooFewControlPointsOrOutputs) {
  struct refusal {
    uint32_t n, m;
  };
  for (const refusal& c : {refusal{0, 4}, refusal{1, 4}, refusal{3, 2}})
    for (uint32_t mode : {0u, 1u, 2u})
      for (uint32_t filter : {filter_resamplelinear, filter_resamplelinearcompact}) {
        const std::vector<uint8_t> in(c.n * 2, 7);
        const resampled<uint8_t> r =
            runresample(resamplemember(filter, 2, type_uint8), type_uint8, 2, in, c.m, mode);
        EXPECT_EQ(r.result, 1u) << "n " << c.n << ", m " << c.m << ", mode " << mode;
      }
  int8_t in[4] = {1, 2, 3, 4}, out[4] = {5, 5, 5, 5};
  const scalararray arg0 = {type_int8, 1, 4, 1, in};
  const scalararray ret = {type_int8, 2, 2, 2, out};
  EXPECT_EQ(resamplemember(filter_resamplelinear, 1, type_int8)(&ret, &arg0, 0), 1u);
  for (int8_t v : out) EXPECT_EQ(v, 5);
}

}  // namespace

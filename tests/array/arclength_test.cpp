// Normalised arc length: worked values, the fourth component counted by
// the d = 4 member and not by the four-lane one, the lane order of the
// four-lane sum, counts and strides of both arrays, all points equal, NaN
// and infinity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "vectorarrays.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct measured {
  float total;
  std::vector<float> values;
};

// The polyline `points` of d floats each through the member in `slot`,
// with ret of `retcount` floats `retstride` apart (sentinels elsewhere).
measured arclengthof(uint32_t slot, uint32_t d, const std::vector<std::vector<float>>& points,
                     const std::string& what, uint32_t retcount = 0, uint32_t retstride = 1,
                     uint32_t pointstride = 0, size_t shift = 0) {
  const uint32_t count = uint32_t(points.size());
  if (retcount == 0) retcount = count;
  if (pointstride == 0) pointstride = d;
  vectorbuffer in(d, count, pointstride, shift), out(1, retcount, retstride, shift);
  for (uint32_t k = 0; k < count; ++k) in.setvector(k, points[k]);
  const std::vector<uint32_t> input = in.vectorbits();
  const scalararray ret = out.record(), arg0 = in.record();
  const float total = arclengthmember(slot)(&ret, &arg0);
  const uint32_t n = std::min(count, retcount);
  out.expectonlyvectorswritten(what, n);
  EXPECT_EQ(in.vectorbits(), input) << what << ": points written";
  measured m{total, {}};
  for (uint32_t k = 0; k < n; ++k) m.values.push_back(out.get(k, 0));
  return m;
}

void expectmeasured(const measured& got, float total, const std::vector<float>& values, const std::string& what) {
  expectvalues({got.total}, {total}, what + ": total");
  expectvalues(got.values, values, what + ": values");
}

TEST(ArcLength, WorkedValues) {
  const float eleventh = 1.0f / 11.0f, seventh = 1.0f / 7.0f;
  expectmeasured(arclengthof(arclengthslot(2), 2, {{0, 0}, {3, 4}, {3, 10}}, "d=2"), 11, {0, 5 * eleventh, 1.0f},
                 "d=2: distances 5 and 6");
  expectmeasured(arclengthof(arclengthslot(1), 1, {{2}, {-1}, {3}}, "d=1"), 7, {0, 3 * seventh, 1.0f},
                 "d=1: distances 3 and 4");
  expectmeasured(arclengthof(arclengthslot(4), 4, {{0, 0, 0, 0}, {3, 0, 0, 4}}, "d=4"), 5, {0, 1}, "d=4: w counts");
  for (uint32_t slot = 30; slot <= 33; ++slot)
    expectmeasured(arclengthof(slot, 4, {{0, 0, 0, 0}, {3, 0, 0, 4}}, "four-lane"), 3, {0, 1},
                   "four-lane slot " + std::to_string(slot) + ": w not counted");
  expectmeasured(arclengthof(arclengthslot(3), 3, {{1, 2, 3}}, "one point"), 0, {0}, "a single point");
  expectmeasured(arclengthof(arclengthslot(3), 3, {{0, 0, 0}, {2, 3, 6}, {2, 3, 6}, {2, 3, 6}, {4, 6, 12}}, "ret 3",
                             3),
                 7, {0, 1, 1}, "ret of 3 values over 5 points");
  expectmeasured(arclengthof(arclengthslot(1), 1, {{0}, {1}, {3}, {7}}, "ret stride 2", 4, 2), 7,
                 {0, 1 * seventh, 3 * seventh, 1}, "ret stride 2");
}

TEST(ArcLength, NoPointsWritesNothing) {
  for (uint32_t slot : {30u, 34u, 35u, 36u, 37u}) {
    const uint32_t d = slot < 34 ? 4 : slot - 33;
    for (const auto& [retcount, pointcount] : {std::pair<uint32_t, uint32_t>{0, 4}, {5, 0}}) {
      vectorbuffer in(d, pointcount, d), out(1, retcount, 1);
      for (uint32_t k = 0; k < pointcount; ++k) in.set(k, 0, float(k));
      const scalararray ret = out.record(), arg0 = in.record();
      EXPECT_EQ(arclengthmember(slot)(&ret, &arg0), 0.0f) << "slot " << slot;
      out.expectonlyvectorswritten("no points", 0);
    }
  }
}

// All points equal: every value is 0 and the total 0, not the NaN of
// 0 x (1 / 0).
TEST(ArcLength, AllPointsEqualGiveZeros) {
  for (uint32_t d = 1; d <= 4; ++d) {
    const std::vector<std::vector<float>> points(6, std::vector<float>(d, -2.5f));
    expectmeasured(arclengthof(arclengthslot(d), d, points, "equal"), 0, std::vector<float>(6, 0.0f),
                   "d=" + std::to_string(d));
  }
  const std::vector<std::vector<float>> flat = {{1, 2, 3, 0}, {1, 2, 3, 9}, {1, 2, 3, -4}};
  expectmeasured(arclengthof(arclengthfourlaneslot, 4, flat, "four-lane, only w moves"), 0, {0, 0, 0},
                 "four-lane, only w moves");
}

// From (0, 0, 0) to (4141, 7, 7) the two orders of the squares round
// apart: the generic members add dx² + dy² + dz², the four-lane member
// dz² + dy² + dx².
TEST(ArcLength, FourLaneAddsTheLanesFromZDown) {
  const float generic = floatof(0x45816817), lanes = floatof(0x45816818);
  EXPECT_EQ(arclengthof(arclengthslot(3), 3, {{0, 0, 0}, {4141, 7, 7}}, "d=3").total, generic);
  EXPECT_EQ(arclengthof(arclengthslot(4), 4, {{0, 0, 0, 0}, {4141, 7, 7, 0}}, "d=4").total, generic);
  EXPECT_EQ(arclengthof(arclengthfourlaneslot, 4, {{0, 0, 0, 0}, {4141, 7, 7, 0}}, "four-lane").total, lanes);
}

// Strides of the points below d, d, d + 1, 2d, 2d + 1 and of ret 1 to 3,
// over counts, at shifted storage: the same values as the points and
// values gathered into compact arrays give. Exact coordinates, so that the
// four-lane member agrees with the d = 4 one where w stays.
TEST(ArcLength, StridesAndCountsAgreeWithCompactArrays) {
  for (uint32_t slot : {30u, 33u, 34u, 35u, 36u, 37u}) {
    const uint32_t d = slot < 34 ? 4 : slot - 33;
    for (uint32_t count : {1u, 2u, 3u, 8u, 9u, 10u, 17u, 26u}) {
      std::vector<std::vector<float>> points;
      for (uint32_t k = 0; k < count; ++k) {
        std::vector<float> p(d, 0.0f);
        for (uint32_t c = 0; c < d; ++c) p[c] = float((k * (c + 3)) % 7) - (c == 3 ? 0.0f : float(k));
        if (slot < 34) p[3] = 5.0f;
        points.push_back(p);
      }
      const measured compact = arclengthof(slot, d, points, "compact");
      if (slot < 34) {
        const measured generic = arclengthof(arclengthslot(4), 4, points, "d=4");
        expectmeasured(compact, generic.total, generic.values, "four-lane against d=4");
      }
      for (uint32_t pointstride : {d, d + 1, 2 * d, 2 * d + 1}) {
        for (uint32_t retstride : {1u, 2u, 3u}) {
          for (size_t shift : {0, 4, 1}) {
            const std::string what = "slot " + std::to_string(slot) + ", count " + std::to_string(count) +
                                     ", strides " + std::to_string(pointstride) + "/" + std::to_string(retstride) +
                                     ", shift " + std::to_string(shift);
            expectmeasured(arclengthof(slot, d, points, what, count, retstride, pointstride, shift), compact.total,
                           compact.values, what);
          }
        }
      }
    }
  }
}

// A point stride below d reads the first point at every index: length 0.
// A ret stride of 0 keeps one float, written at every step and scaled
// after; nothing else is written and the total stands.
TEST(ArcLength, StrideZero) {
  for (uint32_t d = 2; d <= 4; ++d) {
    vectorbuffer in(d, 5, d - 1), out(1, 5, 1);
    for (uint32_t c = 0; c < d; ++c) in.set(c, float(c + 1));
    const scalararray ret = out.record(), arg0 = in.record();
    EXPECT_EQ(arclengthmember(arclengthslot(d))(&ret, &arg0), 0.0f);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(out.get(k, 0), 0.0f);
  }
  vectorbuffer in(1, 3, 1), out(1, 3, 0);
  in.set(0, 0.0f);
  in.set(1, 3.0f);
  in.set(2, 7.0f);
  const scalararray ret = out.record(), arg0 = in.record();
  EXPECT_EQ(arclengthmember(arclengthslot(1))(&ret, &arg0), 7.0f);
  out.expectonlyvectorswritten("ret stride 0", 1);
}

// A NaN point makes the total and every later value NaN; an infinite one
// makes the total infinite, its reciprocal 0, the finite values 0 and the
// infinite ones NaN.
TEST(ArcLength, NaNAndInfinityPassThrough) {
  for (uint32_t slot : {30u, 34u, 35u, 36u, 37u}) {
    const uint32_t d = slot < 34 ? 4 : slot - 33;
    auto point = [&](float x) {
      std::vector<float> p(d, 0.0f);
      p[0] = x;
      return p;
    };
    const std::string what = "slot " + std::to_string(slot);
    expectmeasured(arclengthof(slot, d, {point(0), point(1), point(nan), point(2)}, what), nan, {0, nan, nan, nan},
                   what + ", NaN");
    expectmeasured(arclengthof(slot, d, {point(0), point(1), point(inf)}, what), inf, {0, 0, nan}, what + ", inf");
  }
}

}  // namespace

// Point, direction and homogeneous transforms: worked values, the w
// components the generic and four-lane members define differently, their
// agreement to the bit elsewhere, a W of 0, NaN and infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vectorarrays.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Columns (1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16):
// small integers, so every sum below is exact.
std::vector<float> countingmatrix() {
  std::vector<float> m(16);
  for (int e = 0; e < 16; ++e) m[e] = float(e + 1);
  return m;
}

std::vector<float> withelements(std::vector<float> m, const std::vector<std::pair<int, float>>& elements) {
  for (const auto& [e, v] : elements) m[e] = v;
  return m;
}

enum class member { generic, fourlane };

// One vector through a member, in place and in the ret form; both must
// give the same result, which is returned.
std::vector<float> transformed(uint32_t op, uint32_t d, member which, const std::vector<float>& matrix,
                               const std::vector<float>& v, const std::string& what) {
  const matrixbuffer m(matrix);
  vectorbuffer inplace(d, 1, d), in(d, 1, d), out(d, 1, d);
  inplace.setvector(0, v);
  in.setvector(0, v);
  const scalararray array = inplace.record(), ret = out.record(), arg0 = in.record();
  if (which == member::generic) {
    inplacemember(vectorinplaceslot(op, d))(&array, m.floats());
    retmember(vectorretslot(op, d))(&ret, &arg0, m.floats());
  } else {
    vector4inplacetable[op](&array, m.floats());
    vector4rettable[op](&ret, &arg0, m.floats());
  }
  expectvalues(inplace.vector(0), out.vector(0), what + ": in place against ret form");
  expectbits(in.vector(0), v, what + ": input of the ret form");
  inplace.expectonlyvectorswritten(what);
  out.expectonlyvectorswritten(what);
  return out.vector(0);
}

struct transformcase {
  const char* what;
  uint32_t op;
  uint32_t d;
  member which;
  std::vector<float> matrix;
  std::vector<float> input;
  std::vector<float> expected;
};

TEST(VectorTransform, WorkedValues) {
  const std::vector<float> id = identitymatrix();
  const std::vector<float> translated = withelements(id, {{12, 1.0f}, {13, 2.0f}, {14, 3.0f}});
  const std::vector<float> affine = withelements(countingmatrix(), {{3, 0.0f}, {7, 0.0f}, {11, 0.0f}, {15, 1.0f}});
  const std::vector<float> m3one = withelements(id, {{3, 1.0f}});
  const std::vector<float> overz = withelements(id, {{11, 1.0f}, {15, 0.0f}});
  // W = 3 everywhere: the division is a product with 1 / W, which differs
  // from the quotient for 5, 7 and 10 over 3.
  const std::vector<float> wthree = withelements(id, {{15, 3.0f}});
  const float third = 1.0f / 3.0f;
  const float w2 = 1.0f / 36.0f;  // W of (1, 2) under the counting matrix: 4 + 16 + 16
  const std::vector<transformcase> cases = {
      {"point d=3, translation (1, 2, 3)", vectorop_transformpoint, 3, member::generic, translated,
       {4, 5, 6}, {5, 7, 9}},
      {"point d=2", vectorop_transformpoint, 2, member::generic, countingmatrix(), {1, 2}, {24, 28}},
      {"point d=3", vectorop_transformpoint, 3, member::generic, countingmatrix(), {1, 2, 3}, {51, 58, 65}},
      {"point d=4 generic, affine: w 1", vectorop_transformpoint, 4, member::generic, affine,
       {1, 2, 3, 7}, {51, 58, 65, 1}},
      {"point d=4 four-lane, affine: w 1", vectorop_transformpoint, 4, member::fourlane, affine,
       {1, 2, 3, 7}, {51, 58, 65, 1}},
      {"point d=4 generic, m3 = 1: w stays 1", vectorop_transformpoint, 4, member::generic, m3one,
       {1, 2, 3, 7}, {1, 2, 3, 1}},
      {"point d=4 four-lane, m3 = 1: w = 1 x 1 + 1", vectorop_transformpoint, 4, member::fourlane, m3one,
       {1, 2, 3, 7}, {1, 2, 3, 2}},
      {"point d=4 four-lane, input w unused", vectorop_transformpoint, 4, member::fourlane, countingmatrix(),
       {1, 2, 3, nan}, {51, 58, 65, 4 + 16 + 36 + 16}},
      {"point d=4 generic, input w unused", vectorop_transformpoint, 4, member::generic, countingmatrix(),
       {1, 2, 3, nan}, {51, 58, 65, 1}},
      {"direction d=2", vectorop_transformdirection, 2, member::generic, countingmatrix(), {1, 2}, {11, 14}},
      {"direction d=3", vectorop_transformdirection, 3, member::generic, countingmatrix(), {1, 2, 3},
       {38, 44, 50}},
      {"direction d=4 generic, affine: w 1", vectorop_transformdirection, 4, member::generic, affine,
       {1, 2, 3, 7}, {38, 44, 50, 1}},
      {"direction d=4 four-lane, affine: w 0", vectorop_transformdirection, 4, member::fourlane, affine,
       {1, 2, 3, 7}, {38, 44, 50, 0}},
      {"direction d=4 generic, input w unused", vectorop_transformdirection, 4, member::generic, countingmatrix(),
       {1, 2, 3, inf}, {38, 44, 50, 1}},
      {"homogeneous d=3, W = z", vectorop_transformhomogeneous, 3, member::generic, overz, {2, 4, 2}, {1, 2, 1}},
      {"homogeneous d=3, times 1 / W", vectorop_transformhomogeneous, 3, member::generic, wthree, {5, 7, 10},
       {5 * third, 7 * third, 10 * third}},
      {"homogeneous d=2, taken as (x, y, 0, 1)", vectorop_transformhomogeneous, 2, member::generic,
       countingmatrix(), {1, 2}, {24 * w2, 28 * w2}},
      {"homogeneous d=4 generic, undivided", vectorop_transformhomogeneous, 4, member::generic, overz,
       {2, 4, 2, 5}, {2, 4, 2, 2}},
      {"homogeneous d=4 four-lane, undivided", vectorop_transformhomogeneous, 4, member::fourlane, overz,
       {2, 4, 2, 5}, {2, 4, 2, 2}},
      {"homogeneous d=4, full product", vectorop_transformhomogeneous, 4, member::generic, countingmatrix(),
       {1, 2, 3, 4}, {90, 100, 110, 120}},
  };
  for (const transformcase& c : cases)
    expectvalues(transformed(c.op, c.d, c.which, c.matrix, c.input, c.what), c.expected, c.what);
}

// d = 2 takes the vector as (x, y, 0, 1): the z column enters multiplied
// by 0, so a NaN or an infinity there gives NaN, and its +0 products
// decide the sign of a zero sum.
TEST(VectorTransform, HomogeneousD2MultipliesTheZColumnByZero) {
  const std::vector<float> id = identitymatrix();
  const float w2 = 1.0f / 36.0f;
  const std::vector<transformcase> cases = {
      {"NaN in m8", vectorop_transformhomogeneous, 2, member::generic, withelements(countingmatrix(), {{8, nan}}),
       {1, 2}, {nan, 28 * w2}},
      {"infinity in m9", vectorop_transformhomogeneous, 2, member::generic,
       withelements(countingmatrix(), {{9, inf}}), {1, 2}, {24 * w2, nan}},
      {"NaN in m11, the W row", vectorop_transformhomogeneous, 2, member::generic,
       withelements(countingmatrix(), {{11, nan}}), {1, 2}, {nan, nan}},
      // (-0 + -0) + 0 x 0 is +0, and +0 + -0 stays +0
      {"zero sums", vectorop_transformhomogeneous, 2, member::generic, withelements(id, {{12, -0.0f}, {13, -0.0f}}),
       {-0.0f, -0.0f}, {0.0f, 0.0f}},
  };
  for (const transformcase& c : cases)
    expectvalues(transformed(c.op, c.d, c.which, c.matrix, c.input, c.what), c.expected, c.what);
}

// A W of 0 is divided through as IEEE arithmetic does: infinities of the
// components' signs, NaN for a zero component; nothing traps.
TEST(VectorTransform, HomogeneousZeroWGivesInfinitiesAndNaN) {
  const std::vector<float> wzero = withelements(identitymatrix(), {{15, 0.0f}});
  expectvalues(transformed(vectorop_transformhomogeneous, 3, member::generic, wzero, {2, -3, 0}, "W = 0, d=3"),
               {inf, -inf, nan}, "W = 0, d=3");
  expectvalues(transformed(vectorop_transformhomogeneous, 2, member::generic, wzero, {0, 4}, "W = 0, d=2"),
               {nan, inf}, "W = 0, d=2");
}

// Under the identity every output sums a product with each input
// component, so a NaN spreads to every component it enters and an infinity
// meets 0 (NaN) in the others; the w that the d = 4 generic members set
// stays 1.
TEST(VectorTransform, NaNAndInfinityPassThrough) {
  const std::vector<float> id = identitymatrix();
  const std::vector<transformcase> cases = {
      {"point d=2 NaN", vectorop_transformpoint, 2, member::generic, id, {nan, 1}, {nan, nan}},
      {"point d=3 infinity", vectorop_transformpoint, 3, member::generic, id, {1, inf, 2}, {nan, inf, nan}},
      {"point d=4 generic NaN", vectorop_transformpoint, 4, member::generic, id, {nan, 1, 2, 3},
       {nan, nan, nan, 1}},
      {"point d=4 four-lane NaN", vectorop_transformpoint, 4, member::fourlane, id, {nan, 1, 2, 3},
       {nan, nan, nan, nan}},
      {"direction d=3 infinity", vectorop_transformdirection, 3, member::generic, id, {inf, 1, 2},
       {inf, nan, nan}},
      {"direction d=4 four-lane infinity", vectorop_transformdirection, 4, member::fourlane, id, {inf, 1, 2, 3},
       {inf, nan, nan, nan}},
      {"homogeneous d=3 NaN", vectorop_transformhomogeneous, 3, member::generic, id, {1, 2, nan},
       {nan, nan, nan}},
      {"homogeneous d=4 infinity", vectorop_transformhomogeneous, 4, member::generic, id, {inf, 1, 2, 3},
       {inf, nan, nan, nan}},
      {"homogeneous d=4 four-lane infinity", vectorop_transformhomogeneous, 4, member::fourlane, id,
       {inf, 1, 2, 3}, {inf, nan, nan, nan}},
  };
  for (const transformcase& c : cases)
    expectvalues(transformed(c.op, c.d, c.which, c.matrix, c.input, c.what), c.expected, c.what);
}

// On aligned vector4 data the four-lane members agree with the generic
// d = 4 members to the bit in x, y, z (the same order of sums); their w is
// the w row of the product: with the input w taken as 1 for a point and as
// 0 for a direction, which the homogeneous member computes.
TEST(VectorTransform, FourLaneAgreesWithGenericToTheBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::vector<float> matrix(16);
  for (float& e : matrix) e = value(random);
  const matrixbuffer m(matrix);
  const uint32_t count = 37;
  vectorbuffer in(4, count, 4);
  for (uint32_t k = 0; k < count; ++k) in.setvector(k, {value(random), value(random), value(random), value(random)});

  auto run = [&](vectorretfn fn, float w) {
    vectorbuffer arg0(4, count, 4), out(4, count, 4);
    for (uint32_t k = 0; k < count; ++k) {
      arg0.setvector(k, in.vector(k));
      arg0.set(k, 3, w);
    }
    const scalararray ret = out.record(), source = arg0.record();
    fn(&ret, &source, m.floats());
    return out;
  };
  const float anyw = 123.0f;
  for (uint32_t op : {vectorop_transformpoint, vectorop_transformdirection, vectorop_transformhomogeneous}) {
    const std::string what = "operation " + std::to_string(op);
    const vectorbuffer lanes = run(vector4rettable[op], anyw);
    const vectorbuffer generic = run(retmember(vectorretslot(op, 4)), anyw);
    const float homogeneousw = op == vectorop_transformpoint ? 1.0f : 0.0f;
    const vectorbuffer wrow = run(retmember(vectorretslot(vectorop_transformhomogeneous, 4)),
                                  op == vectorop_transformhomogeneous ? anyw : homogeneousw);
    for (uint32_t k = 0; k < count; ++k) {
      for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(bitsof(lanes.get(k, c)), bitsof(generic.get(k, c))) << what;
      EXPECT_EQ(bitsof(lanes.get(k, 3)), bitsof(wrow.get(k, 3))) << what << ", w of vector " << k;
      if (op != vectorop_transformhomogeneous) {
        EXPECT_EQ(generic.get(k, 3), 1.0f) << what;
      }
    }
  }
}

// The generic members read matrix and data as single floats: shifted by
// any number of bytes they give their aligned result, and so do the
// four-lane members, which take unaligned moves there.
TEST(VectorTransform, MatrixAndDataAtAnyAlignment) {
  const std::vector<float> matrix = countingmatrix();
  const uint32_t count = 11;
  auto run = [&](vectorretfn fn, uint32_t d, size_t shift) {
    const matrixbuffer m(matrix, shift);
    vectorbuffer in(d, count, d, shift), out(d, count, d, shift);
    for (uint32_t k = 0; k < count; ++k)
      for (uint32_t c = 0; c < d; ++c) in.set(k, c, float(k) - float(c) * 0.5f);
    const scalararray ret = out.record(), arg0 = in.record();
    fn(&ret, &arg0, m.floats());
    out.expectonlyvectorswritten("shift " + std::to_string(shift));
    return out.vectorbits();
  };
  for (uint32_t op = 0; op < 3; ++op) {
    for (uint32_t d = 2; d <= 4; ++d) {
      const auto aligned = run(retmember(vectorretslot(op, d)), d, 0);
      for (size_t shift : {1, 2, 3, 4, 8, 12}) EXPECT_EQ(run(retmember(vectorretslot(op, d)), d, shift), aligned);
    }
    const auto aligned = run(vector4rettable[op], 4, 0);
    for (size_t shift : {4, 8, 12, 1}) EXPECT_EQ(run(vector4rettable[op], 4, shift), aligned);
  }
}

}  // namespace

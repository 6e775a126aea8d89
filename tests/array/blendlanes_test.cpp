// The four-lane paths of the float blend kernels against their scalar
// code: identical bits for lerp, lerpinv and madd, the two stated
// differences of maddsat's clamp, and the paths' own interface.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "arraykernels/blendlanes.h"
#include "blendarrays.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
const float tiny = std::numeric_limits<float>::denorm_min();

// The values of a, b and t lane by lane: every triple of these.
const std::vector<float> specials = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 10.0f, 1.0f / 3, 2.0f,
                                     nan, inf, -inf, tiny, -tiny, 3.4e38f, -3.4e38f, 1.5f};

// op over the triples as one run of vector4s with every array `offset`
// floats past a 16-byte boundary: 0 takes the four-lane path, 1 (4 bytes)
// the scalar code. The weights lie in vector4s; a broadcast weight record
// of one component takes the first of each.
std::vector<float> runtriples(uint32_t op, bool broadcast, size_t offset) {
  std::vector<float> a, b, t;
  for (float x : specials)
    for (float y : specials)
      for (float w : specials) {
        a.push_back(x);
        b.push_back(y);
        t.push_back(w);
      }
  const uint32_t n = static_cast<uint32_t>(a.size() / 4);
  guardedarray<float> ret(0, 4, n, 4, offset), arg0(1, 4, n, 4, offset), arg1(2, 4, n, 4, offset),
      weight(3, broadcast ? 1 : 4, n, 4, offset);
  for (size_t k = 0; k < a.size(); ++k) {
    arg0.storage[arg0.first + k] = a[k];
    arg1.storage[arg1.first + k] = b[k];
    weight.storage[weight.first + k] = t[k];
  }
  rundesc<4> desc = {4, {4, 4, 4, 4}, 4 * n, n};
  EXPECT_EQ(blend1dtable[type_float](op, &desc, &ret.record, &arg0.record, &arg1.record, &weight.record), 0u);
  return std::vector<float>(ret.storage.begin() + ret.first, ret.storage.begin() + ret.first + a.size());
}

// The same bits, but where a step meets two different NaNs (an input NaN
// and one made of inf - inf or 0 * inf): the result is a NaN in both, of
// the operand the compiled code takes first.
TEST(BlendLanes, AlignedAndMisalignedGiveTheSameBits) {
  for (uint32_t op : {op_lerp, op_lerpinv, op_madd})
    for (bool broadcast : {false, true}) {
      const std::vector<float> lanes = runtriples(op, broadcast, 0), scalar = runtriples(op, broadcast, 1);
      size_t nans = 0;
      for (size_t k = 0; k < lanes.size(); ++k) {
        EXPECT_TRUE(samevalue(lanes[k], scalar[k]))
            << "op " << op << (broadcast ? ", broadcast" : ", fullvector") << ", scalar " << k << ": "
            << std::hex << bitsof(lanes[k]) << " and " << bitsof(scalar[k]);
        nans += std::isnan(lanes[k]);
      }
      EXPECT_GT(nans, 0u);
    }
}

// One value per lane group and per scalar, through the four lanes (aligned
// vector4 run) and through the scalar code (three-component vectors).
float maddsatlanes(float a, float b, float t) {
  alignas(16) float r[4], x[4] = {a, a, a, a}, y[4] = {b, b, b, b}, w[4] = {t, t, t, t};
  const scalararray ret = {type_float, 4, 1, 4, r}, arg0 = {type_float, 4, 1, 4, x},
                    arg1 = {type_float, 4, 1, 4, y}, arg2 = {type_float, 4, 1, 4, w};
  rundesc<4> desc = {4, {4, 4, 4, 4}, 4, 1};
  EXPECT_EQ(blend1dtable[type_float](op_maddsat, &desc, &ret, &arg0, &arg1, &arg2), 0u);
  EXPECT_EQ(bitsof(r[0]), bitsof(r[3]));
  return r[0];
}
float maddsatscalar(float a, float b, float t) {
  alignas(16) float r[3], x[3] = {a, a, a}, y[3] = {b, b, b}, w[3] = {t, t, t};
  const scalararray ret = {type_float, 3, 1, 3, r}, arg0 = {type_float, 3, 1, 3, x},
                    arg1 = {type_float, 3, 1, 3, y}, arg2 = {type_float, 3, 1, 3, w};
  rundesc<4> desc = {3, {3, 3, 3, 3}, 3, 1};
  EXPECT_EQ(blend1dtable[type_float](op_maddsat, &desc, &ret, &arg0, &arg1, &arg2), 0u);
  return r[0];
}

TEST(BlendLanes, MaddsatClampDiffersOnlyForNaNAndNegativeZero) {
  struct row {
    float a, b, t, lanes, scalar;
  };
  const row rows[] = {
      {0.0f, nan, 1.0f, 1.0f, nan},    {-0.0f, -0.0f, 1.0f, 0.0f, -0.0f}, {0.5f, 2.0f, 0.5f, 1.0f, 1.0f},
      {-1.0f, 0.5f, 1.5f, 0.0f, 0.0f}, {0.0f, 1.5f, 1.0f, 1.0f, 1.0f},    {0.0f, -0.25f, 1.0f, 0.0f, 0.0f},
      {0.25f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, inf, 1.0f, 1.0f, 1.0f},     {0.0f, -inf, 1.0f, 0.0f, 0.0f},
  };
  for (const row& x : rows) {
    EXPECT_TRUE(samevalue(maddsatlanes(x.a, x.b, x.t), x.lanes)) << x.a << " " << x.b << " " << x.t;
    EXPECT_TRUE(samevalue(maddsatscalar(x.a, x.b, x.t), x.scalar)) << x.a << " " << x.b << " " << x.t;
  }
}

// A single weight read from the same place for every vector, and a
// constant arg1 vector4 with a vector4 of weights per vector: each pointer
// moves by its own stride.
TEST(BlendLanes, EachPointerMovesByItsOwnStride) {
  alignas(16) float r[12], a[12], b[4] = {1, 2, 3, 4}, w[12], one[4] = {0.5f, 9, 9, 9};
  for (int k = 0; k < 12; ++k) a[k] = float(k), w[k] = float(k % 3) / 2;
  const scalararray ret = {type_float, 4, 3, 4, r}, arg0 = {type_float, 4, 3, 4, a};
  const scalararray constant = {type_float, 4, 1, 0, b}, weights = {type_float, 4, 3, 4, w},
                    single = {type_float, 1, 1, 0, one};
  rundesc<4> desc = {4, {4, 4, 0, 0}, 12, 3};
  EXPECT_EQ(blend1dtable[type_float](op_lerp, &desc, &ret, &arg0, &constant, &single), 0u);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(r[k], (b[k % 4] - a[k]) * 0.5f + a[k]) << k;
  desc = {4, {4, 4, 0, 4}, 12, 3};
  EXPECT_EQ(blend1dtable[type_float](op_madd, &desc, &ret, &arg0, &constant, &weights), 0u);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(r[k], w[k] * b[k % 4] + a[k]) << k;
  EXPECT_EQ(desc.stride[arg1stride], 0u);
}

// The paths themselves: a foreign operation gives 1 with the pointers and
// the descriptor as they were; a run leaves its tail described for the
// scalar code with the pointers at its start.
TEST(BlendLanes, PathsConsumeTheCallersPointersAndDescriptor) {
  alignas(16) float r[16] = {}, a[16] = {}, b[16] = {}, w[16] = {};
  for (blendrunlanesfn path : {blend1d_ssebroadcast, blend1d_ssefullvector}) {
    float* ret = r;
    const float *arg0 = a, *arg1 = b, *arg2 = w;
    rundesc<4> desc = {4, {4, 4, 4, 4}, 11, 2};
    EXPECT_EQ(path(op_divsat, &desc, &ret, &arg0, &arg1, &arg2), 1u);
    EXPECT_TRUE(ret == r && arg0 == a && arg1 == b && arg2 == w);
    EXPECT_EQ(desc.total, 11u);
    EXPECT_EQ(desc.count, 2u);
    EXPECT_EQ(path(op_lerp, &desc, &ret, &arg0, &arg1, &arg2), 0u);
    EXPECT_TRUE(ret == r + 8 && arg0 == a + 8 && arg1 == b + 8 && arg2 == w + 8);
    EXPECT_EQ(desc.vectordim, 3u);
    EXPECT_EQ(desc.total, 3u);
    EXPECT_EQ(desc.count, 1u);
  }
  for (blendregionlanesfn path : {blend3d_ssebroadcast, blend3d_ssefullvector}) {
    float* ret = r;
    const float *arg0 = a, *arg1 = b, *arg2 = w;
    regiondesc<4> desc = {{4, 4, 4, 4}, {{0, 16}, {0, 16}, {0, 16}, {0, 16}}, 1, 4, 2, 1};
    EXPECT_EQ(path(op_divsat, &desc, &ret, &arg0, &arg1, &arg2), 1u);
    EXPECT_TRUE(ret == r && arg0 == a && desc.rows == 2);
    EXPECT_EQ(path(op_madd, &desc, &ret, &arg0, &arg1, &arg2), 0u);
    EXPECT_TRUE(ret == r + 16 && arg0 == a + 16 && arg1 == b + 16 && arg2 == w + 16);
    EXPECT_EQ(desc.rows, 0u);
  }
}

}  // namespace

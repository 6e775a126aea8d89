// The reformation geometry below its Lua functions: what the surface
// cannot reach (a missing sine table, steps at the ends of the 32-bit
// range) or does not show (the tangent column of the plane's frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "contscalararray.h"
#include "vesselcpr/cprangle.h"
#include "vesselcpr/cprframes.h"
#include "vesselcpr/cprmpr.h"
#include "vesselcpr/cprribbon.h"
#include "fastmathtable.h"
#include "matrix4x4.h"
#include "vesselcpr/vertex32lit.h"

namespace {

// A fast-math block filled once for the process.
const void* builtfastmath() {
  static std::vector<uint32_t> block = [] {
    std::vector<uint32_t> b(0x88000 / 4);
    fillfastmath(b.data());
    return b;
  }();
  return block.data();
}

const float* builtsinetable() { return sinetableof(builtfastmath()); }

}  // namespace

TEST(CprMatrix, IdentityAndCopy) {
  matrix4x4 m, n;
  for (float& e : m.m) e = 7.0f;
  m.matrixidentity();
  for (int e = 0; e < 16; ++e) EXPECT_EQ(m.m[e], (e == 0 || e == 5 || e == 10 || e == 15) ? 1.0f : 0.0f) << e;
  m.m[13] = -3.0f;
  EXPECT_EQ(&n.matrixcopy(m), &n);
  EXPECT_EQ(std::memcmp(n.m, m.m, sizeof m.m), 0);
}

TEST(CprFrames, NoSineTableRefusesAndWritesNothing) {
  const float points[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  const scalararray path = {type_float, 4, 2, 4, const_cast<float*>(points)};
  alignas(16) float frames[32];
  for (float& f : frames) f = 5.0f;
  float halfwidth = 9.0f;
  EXPECT_EQ(cprframes(frames, &halfwidth, &path, 0.0f, 0, nullptr), 0);
  for (float f : frames) EXPECT_EQ(f, 5.0f);
  EXPECT_EQ(halfwidth, 9.0f);

  EXPECT_EQ(cprframes(frames, &halfwidth, &path, 0.0f, 0, builtsinetable()), 1);
  EXPECT_EQ(halfwidth, 0.0f);
}

TEST(CprAngle, StepsRoundHalvesToEvenAndOutOfRangeIsZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float t;  // the wanted angle * 4096 / pi
    int32_t step;
  } rows[] = {
      {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}, {0.25f, 0}, {0.75f, 1},
      {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN}, {2147483648.0f, 0}, {-2147483904.0f, 0},
  };
  const double toangle = 1.0 / (4096.0 * double(0.31830987f));
  for (const auto& row : rows) {
    // An angle whose product rounds to t in single precision.
    float angle = float(double(row.t) * toangle);
    ASSERT_EQ(float(double(angle) * 4096.0 * double(0.31830987f)), row.t) << row.t;
    EXPECT_EQ(anglestep(angle), row.step) << row.t;
  }
  EXPECT_EQ(anglestep(std::nanf("")), 0);
  EXPECT_EQ(anglestep(inf), 0);
  EXPECT_EQ(anglestep(-inf), 0);
}

TEST(CprAngle, LookupsStayInTheTableAtTheEndsOfTheRange) {
  const float* table = builtsinetable();
  const struct {
    int32_t step;
    uint32_t sine, cosine;  // table entries
  } rows[] = {
      {0, 0, 2048},          {8191, 8191, 2047},    {8192, 0, 2048},    {-1, 8191, 2049},
      {-2048, 6144, 4096},   {-8192, 0, 2048},      {INT32_MAX, 8191, 2047},
      {INT32_MIN, 0, 2048},  {INT32_MIN + 1, 1, 2047},
  };
  for (const auto& row : rows) {
    float s = 2.0f, c = 2.0f;
    stepsinecosine(row.step, table, &s, &c);
    EXPECT_EQ(s, table[row.sine]) << row.step;
    EXPECT_EQ(c, table[row.cosine]) << row.step;
  }
}

TEST(CprFrames, PerpendicularPicksTheAxisByTheDirection) {
  const float r = float(1 / std::sqrt(2.0));
  const struct {
    float in[3];
    float out[3];
  } rows[] = {
      {{2, 0, 0}, {0, 1, 0}},       // (0, 0, 1) x n
      {{0, 0, 3}, {0, -1, 0}},      // (1, 0, 0) x n
      {{0, 1, 0}, {0, 0, 1}},
      {{1, 1, 0}, {0, 0, 1}},
      {{0.95f, 0.2f, 0}, {-0.2f / std::sqrt(0.9425f), 0.95f / std::sqrt(0.9425f), 0}},
      {{0, r, r}, {0, -r, r}},
      {{0, 0, 0}, {0, 0, 0}},       // too short to normalise: zero
  };
  for (const auto& row : rows) {
    float out[3];
    perpendicular(out, row.in);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], row.out[c], 1e-6f) << row.in[0] << " " << c;
  }
}

TEST(CprPlane, FrameSearchNeedsTwoPairsAndRebuildsTheTangent) {
  // Pairs at x = 0, 1, 3, 4 on the line y = 0 with up +y; u = x.
  alignas(16) vertex32lit ribbon[8] = {};
  const float xs[4] = {0, 1, 3, 4};
  for (int k = 0; k < 4; ++k) {
    for (int side = 0; side < 2; ++side) {
      vertex32lit& v = ribbon[2 * k + side];
      v.u = xs[k];
      v.v = side ? -1.0f : 1.0f;
      v.x = xs[k];
      v.y = side ? -1.0f : 1.0f;
      v.z = float(k * k);  // bends the tangents out of the plane
      v.nz = 32767;
    }
  }
  matrix4x4 m;
  uint32_t segment = 7;
  float fraction = 7.0f;
  EXPECT_EQ(cprmprframe(&m, ribbon, 1, 0.5f, &segment, &fraction), nullptr);
  EXPECT_EQ(cprmprframe(&m, ribbon, 0, 0.5f, &segment, &fraction), nullptr);
  EXPECT_EQ(segment, 7u);

  // One-sided at the ends: A1 - A0 = (1, 0, 1) and A3 - A2 = (1, 0, 5).
  const float r2 = 1.0f / std::sqrt(2.0f), r26 = 1.0f / std::sqrt(26.0f);
  const struct {
    float s;
    uint32_t segment;
    float fraction;
    float tangent[3];
    float centre[3];
  } rows[] = {
      {-1.0f, 0, 0.0f, {r2, 0, r2}, {0, 0, 0}},
      {4.0f, 2, 1.0f, {r26, 0, 5 * r26}, {4, 0, 9}},
      {1.0f, 1, 0.0f, {0.6f, 0, 0.8f}, {1, 0, 1}},  // central: A2 - A0 = (3, 0, 4)
  };
  for (const auto& row : rows) {
    ASSERT_EQ(cprmprframe(&m, ribbon, 4, row.s, &segment, &fraction), &m);
    EXPECT_EQ(segment, row.segment) << row.s;
    EXPECT_EQ(fraction, row.fraction) << row.s;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(m.column(2)[c], row.tangent[c], 1e-6f) << row.s;
      EXPECT_NEAR(m.column(3)[c], row.centre[c], 1e-6f) << row.s;
      EXPECT_NEAR(m.column(0)[c], c == 1 ? 1.0f : 0.0f, 1e-6f) << row.s;
      EXPECT_NEAR(m.column(1)[c], c == 2 ? 1.0f : 0.0f, 1e-6f) << row.s;
    }
    EXPECT_EQ(m.column(2)[3], 0.0f);
    EXPECT_EQ(m.column(3)[3], 1.0f);
  }
}

// A script may hand over, as numquil's block, storage at any address: the
// entries are read byte-wise, and equal those of an aligned block.
TEST(CprAngle, SineTableAtAnyAlignment) {
  const float* aligned = builtsinetable();
  const void* built = builtfastmath();
  std::vector<unsigned char> storage(0x88000 + 16);
  for (size_t misalign : {1, 2, 3}) {
    unsigned char* block = storage.data() + misalign;
    std::memcpy(block, built, 0x88000);
    const float* table = reinterpret_cast<const float*>(block + 4 * 0x10000);
    for (int32_t step : {0, 3, 2048, -1, -2048, 5000}) {
      float s = 2.0f, c = 2.0f, sa = 3.0f, ca = 3.0f;
      stepsinecosine(step, table, &s, &c);
      stepsinecosine(step, aligned, &sa, &ca);
      EXPECT_EQ(s, sa) << misalign << " " << step;
      EXPECT_EQ(c, ca) << misalign << " " << step;
    }
    // The frames through the whole path: up along +x turned by pi / 2.
    const float points[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    const scalararray path = {type_float, 4, 2, 4, const_cast<float*>(points)};
    alignas(16) float frames[32];
    float halfwidth = 9.0f;
    EXPECT_EQ(cprframes(frames, &halfwidth, &path, float(M_PI / 2), 0, table), 1);
    EXPECT_EQ(frames[1], aligned[4096]) << misalign;
    EXPECT_EQ(frames[2], aligned[2048]) << misalign;
  }
}

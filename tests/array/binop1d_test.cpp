// The two-input run kernels: passes and their descriptors, the four-lane
// paths against the scalar code, refusals and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "arraykernels/binop.h"
#include "binopreference.h"
#include "floatbits.h"
#include "reports.h"

namespace {

using namespace binoptest;

std::vector<uint32_t> words(const rundesc<3>& d) {
  return {d.vectordim, d.stride[0], d.stride[1], d.stride[2], d.total, d.count};
}

const float nan = std::numeric_limits<float>::quiet_NaN();

// Values of every kind, NaN and -0.0 among them, different per array.
float sample(size_t k, size_t salt) {
  const std::vector<float> edges = edgevalues<float>();
  return edges[(k * 7 + salt * 5) % edges.size()];
}

// One layout of the arrays of a run described as groups of four.
struct runlayout {
  const char* name;
  uint32_t arg1vectordim, arg1stride;
};
const runlayout runlayouts[] = {
    {"fullvector", 4, 4},
    {"broadcast of a constant", 1, 0},
    {"broadcast of one value per vector", 1, 4},
};

// Counts 0 to 11 scalars at every start offset in whole floats: aligned
// data take the four-lane path for whole groups of four, the rest the
// scalar code; the results are the scalar code's on the same values to
// the bit, but for the four-lane clamp of NaN and -0.0, and nothing past
// ret's scalars is written.
TEST(Binop1dFloat, FourLanePathsAgainstTheScalarCode) {
  for (const runlayout& layout : runlayouts) {
    for (uint32_t op : binops) {
      for (uint32_t total = 0; total <= 11; ++total) {
        const size_t arg1size = layout.arg1stride == 0 ? 1 : total + 4;
        for (size_t offsets = 0; offsets < 64; ++offsets) {
          const size_t retoffset = offsets % 4, arg0offset = offsets / 4 % 4, arg1offset = offsets / 16;
          const bool lanes = offsets == 0;
          floatstorage out(total, retoffset), in0(total, arg0offset), in1(arg1size, arg1offset);
          floatstorage scalarout(total, 1), scalarin0(total, 1), scalarin1(arg1size, 1);
          for (size_t k = 0; k < total; ++k) in0[k] = scalarin0[k] = sample(k, 1);
          for (size_t k = 0; k < arg1size; ++k) in1[k] = scalarin1[k] = sample(k, 2);
          const scalararray ret = {type_float, 4, 0, 4, out.data()}, arg0 = {type_float, 4, 0, 4, in0.data()};
          const scalararray arg1 = {type_float, layout.arg1vectordim, 0, layout.arg1stride, in1.data()};
          const scalararray sret = {type_float, 4, 0, 4, scalarout.data()}, sarg0 = {type_float, 4, 0, 4, scalarin0.data()};
          const scalararray sarg1 = {type_float, layout.arg1vectordim, 0, layout.arg1stride, scalarin1.data()};
          rundesc<3> desc = {4, {4, 4, layout.arg1stride}, total, total / 4}, scalardesc = desc;
          ASSERT_EQ(binop1dtable[type_float](op, &desc, &ret, &arg0, &arg1), 0u);
          ASSERT_EQ(binop1dtable[type_float](op, &scalardesc, &sret, &sarg0, &sarg1), 0u);
          EXPECT_EQ(words(desc), words(scalardesc));
          for (size_t k = 0; k < total; ++k) {
            const float a = in0[k], b = in1[layout.arg1vectordim == 1 ? k / 4 * layout.arg1stride : k];
            ASSERT_TRUE(samebits(scalarout[k], reference(op, a, b))) << op << ": " << a << ", " << b;
            const bool inlanes = lanes && k < total / 4 * 4;
            const float expected = inlanes ? lanesof(op, scalarout[k]) : scalarout[k];
            ASSERT_TRUE(identicalbits(out[k], expected))
                << layout.name << " op " << op << " total " << total << " offsets " << retoffset << ","
                << arg0offset << "," << arg1offset << " scalar " << k << ": " << a << ", " << b << " gave "
                << out[k] << ", scalar code " << scalarout[k];
          }
          ASSERT_TRUE(out.sentinelsintact() && scalarout.sentinelsintact() && in0.sentinelsintact() &&
                      in1.sentinelsintact())
              << layout.name << " " << total;
        }
      }
    }
  }
}

TEST(Binop1dFloat, TheDifferencesOfTheFourLaneClamp) {
  // 14 scalars: twelve in four lanes, the last two in the scalar code.
  floatstorage out(14, 0), in0(14, 0), in1(14, 0);
  for (size_t k = 0; k < 14; ++k) in0[k] = nan, in1[k] = 0.5f;
  const scalararray ret = {type_float, 4, 4, 4, out.data()}, arg0 = {type_float, 4, 4, 4, in0.data()},
                    arg1 = {type_float, 4, 4, 4, in1.data()};
  rundesc<3> desc = {4, {4, 4, 4}, 14, 3};
  EXPECT_EQ(binop1dtable[type_float](op_addsat, &desc, &ret, &arg0, &arg1), 0u);
  for (size_t k = 0; k < 14; ++k) {
    if (k < 12)
      EXPECT_EQ(out[k], 1.0f) << k;
    else
      EXPECT_TRUE(std::isnan(out[k])) << k;
  }
  EXPECT_EQ(words(desc), (std::vector<uint32_t>{0, 2, 2, 2, 0, 1}));
  // -0.0 * 0.5 and 0 / 0 clamped: +0.0 and 1.0 in four lanes, -0.0 and NaN
  // in scalar code.
  struct row {
    uint32_t op;
    float a, b;
    uint32_t lanes, scalar;
  };
  const row rows[] = {{op_mulsat, -0.0f, 0.5f, bitsof(0.0f), bitsof(-0.0f)},
                      {op_divsat, 0.0f, 0.0f, bitsof(1.0f), bitsof(nan)}};
  for (const row& r : rows) {
    floatstorage o(5, 0), a(5, 0), b(5, 0);
    for (size_t k = 0; k < 5; ++k) a[k] = r.a, b[k] = r.b;
    const scalararray ro = {type_float, 1, 5, 1, o.data()}, ra = {type_float, 1, 5, 1, a.data()},
                      rb = {type_float, 1, 5, 1, b.data()};
    rundesc<3> d = {4, {4, 4, 4}, 5, 1};
    EXPECT_EQ(binop1dtable[type_float](r.op, &d, &ro, &ra, &rb), 0u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(bitsof(o[k]), r.lanes) << k;
    EXPECT_EQ(std::isnan(o[4]) ? bitsof(nan) : bitsof(o[4]), r.scalar);
  }
}

TEST(Binop1dFloat, PathsRefuseAForeignOperationAndTheEmptyRunSaysSo) {
  floatstorage out(8, 0), in0(8, 0), in1(8, 0);
  for (uint32_t op : {0u, 1u, 12u, 15u, 16u}) {
    for (auto path : {binop1d_ssebroadcast, binop1d_ssefullvector}) {
      float* r = out.data();
      const float *a = in0.data(), *b = in1.data();
      rundesc<3> desc = {4, {4, 4, 4}, 8, 2};
      EXPECT_EQ(path(op, &desc, &r, &a, &b), 1u);
      EXPECT_EQ(words(desc), (std::vector<uint32_t>{4, 4, 4, 4, 8, 2}));
      EXPECT_TRUE(r == out.data() && a == in0.data() && b == in1.data());
    }
    const scalararray ret = {type_float, 4, 2, 4, out.data()}, arg0 = {type_float, 4, 2, 4, in0.data()},
                      arg1 = {type_float, 4, 2, 4, in1.data()};
    rundesc<3> desc = {4, {4, 4, 4}, 8, 2};
    EXPECT_EQ(binop1dtable[type_float](op, &desc, &ret, &arg0, &arg1), 0u);
    EXPECT_EQ(words(desc), (std::vector<uint32_t>{4, 4, 4, 4, 8, 2}));
    // An empty aligned run: the path's 1 is the member's result.
    rundesc<3> empty = {4, {4, 4, 4}, 0, 0};
    EXPECT_EQ(binop1dtable[type_float](op, &empty, &ret, &arg0, &arg1), 1u);
    EXPECT_TRUE(out.sentinelsintact());
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(bitsof(out[k]), floatstorage::sentinel);
  }
  const scalararray ret = {type_float, 4, 2, 4, out.data()};
  rundesc<3> empty = {4, {4, 4, 4}, 0, 0};
  EXPECT_EQ(binop1dtable[type_float](op_add, &empty, &ret, &ret, &ret), 0u);
}

template <typename T>
class Binop1dOfEveryType : public ::testing::Test {};
TYPED_TEST_SUITE(Binop1dOfEveryType, everyscalartype);

// A run of 10 scalars as groups of four: a main pass of 8 and a tail of 2,
// which with a constant arg1 meets the constant too.
TYPED_TEST(Binop1dOfEveryType, MainPassTailPassAndTheDescriptorLeft) {
  using T = TypeParam;
  for (uint32_t arg1stride : {4u, 0u}) {
    std::vector<T> a(10), b(10), r(12, T(9));
    for (size_t k = 0; k < 10; ++k) a[k] = T(k + 1), b[k] = T(k % 3 + 1);
    const scalararray ret = {typeofT<T>, 1, 10, 1, r.data()}, arg0 = {typeofT<T>, 4, 10, 1, a.data()};
    const scalararray arg1 = {typeofT<T>, arg1stride == 0 ? 1u : 4u, 10, arg1stride, b.data()};
    rundesc<3> desc = {4, {4, 4, arg1stride}, 10, 2};
    EXPECT_EQ(binop1dtable[typeofT<T>](op_add, &desc, &ret, &arg0, &arg1), 0u);
    EXPECT_EQ(words(desc), (std::vector<uint32_t>{0, 2, 2, arg1stride == 0 ? 0u : 2u, 0, 1}));
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(r[k], T(a[k] + (arg1stride == 0 ? b[0] : b[k]))) << k;
    EXPECT_EQ(r[10], T(9));
  }
}

// An int16 vector4 run with one arg1 value per vector.
TEST(Binop1d, BroadcastOneValuePerVector) {
  std::vector<int16_t> a(12), b = {-3, 100, 7}, r(12);
  for (size_t k = 0; k < 12; ++k) a[k] = int16_t(k * 1000);
  const scalararray ret = {type_int16, 4, 3, 4, r.data()}, arg0 = {type_int16, 4, 3, 4, a.data()},
                    arg1 = {type_int16, 1, 3, 1, b.data()};
  rundesc<3> desc = {4, {4, 4, 1}, 12, 3};
  EXPECT_EQ(binop1dtable[type_int16](op_mulsat, &desc, &ret, &arg0, &arg1), 0u);
  for (size_t k = 0; k < 12; ++k)
    EXPECT_EQ(r[k], reference<int16_t>(op_mulsat, a[k], b[k / 4])) << k;
}

// ret may be arg0 itself, and in broadcast mode arg1 itself (same data and
// stride): the results are those of separate storage.
TYPED_TEST(Binop1dOfEveryType, RetSharingStorageWithAnInput) {
  using T = TypeParam;
  for (uint32_t op : binops) {
    for (uint32_t vectordim : {3u, 4u}) {
      const std::vector<T> edges = edgevalues<T>();
      floatstorage acells(12, 0), bcells(12, 0), rcells(12, 0);  // aligned: the float paths too
      T* a = reinterpret_cast<T*>(acells.data());
      T* b = reinterpret_cast<T*>(bcells.data());
      T* separate = reinterpret_cast<T*>(rcells.data());
      for (size_t k = 0; k < 12; ++k) a[k] = edges[k % edges.size()], b[k] = edges[(k * 5 + 3) % edges.size()];
      const uint32_t count = 12 / vectordim;
      const scalararray ra = {typeofT<T>, vectordim, count, vectordim, a};
      const scalararray rb = {typeofT<T>, 1, count, vectordim, b};
      const scalararray rs = {typeofT<T>, vectordim, count, vectordim, separate};
      rundesc<3> desc = {vectordim, {vectordim, vectordim, vectordim}, 12, count};
      rundesc<3> again = desc, third = desc;
      ASSERT_EQ(binop1dtable[typeofT<T>](op, &desc, &rs, &ra, &rb), 0u);
      ASSERT_EQ(binop1dtable[typeofT<T>](op, &again, &rb, &ra, &rb), 0u);  // into arg1
      for (size_t k = 0; k < 12; ++k)
        ASSERT_TRUE(samebits(b[k], separate[k])) << "into arg1, op " << op << " vectordim " << vectordim << " " << k;
      // Into arg0, fullvector, against separate storage again.
      floatstorage expectedcells(12, 0);
      T* expected = reinterpret_cast<T*>(expectedcells.data());
      const scalararray re = {typeofT<T>, vectordim, count, vectordim, expected};
      rundesc<3> fourth = third;
      const scalararray rsv = {typeofT<T>, vectordim, count, vectordim, separate};
      ASSERT_EQ(binop1dtable[typeofT<T>](op, &fourth, &re, &ra, &rsv), 0u);
      ASSERT_EQ(binop1dtable[typeofT<T>](op, &third, &ra, &ra, &rsv), 0u);
      for (size_t k = 0; k < 12; ++k)
        ASSERT_TRUE(samebits(a[k], expected[k])) << "into arg0, op " << op << " vectordim " << vectordim << " " << k;
    }
  }
}

// Shapes that do not fit and foreign operations: 0, nothing written, the
// descriptor as it was, no report; every member.
TYPED_TEST(Binop1dOfEveryType, RefusalsWriteNothing) {
  using T = TypeParam;
  reportcapture capture;
  struct row {
    uint32_t op, arg0vectordim, arg1vectordim;
  };
  const row rows[] = {{op_add, 4, 3}, {op_divsat, 3, 2}, {op_min, 1, 2}, {op_clear, 4, 4},
                      {op_copy, 4, 1}, {op_lerp, 4, 4}, {op_maddsat, 4, 1}, {99, 4, 4}};
  for (const row& r : rows) {
    std::vector<T> a(8, T(1)), b(8, T(2)), out(8, T(7));
    const scalararray ret = {typeofT<T>, 4, 2, 4, out.data()};
    const scalararray arg0 = {typeofT<T>, r.arg0vectordim, 2, 4, a.data()};
    const scalararray arg1 = {typeofT<T>, r.arg1vectordim, 2, 4, b.data()};
    rundesc<3> desc = {4, {4, 4, 4}, 8, 2};
    EXPECT_EQ(binop1dtable[typeofT<T>](r.op, &desc, &ret, &arg0, &arg1), 0u);
    EXPECT_EQ(words(desc), (std::vector<uint32_t>{4, 4, 4, 4, 8, 2}));
    EXPECT_EQ(out, std::vector<T>(8, T(7)));
  }
  EXPECT_TRUE(capture.reports().empty());
}

// A pass of a vectordim outside 1 to 4 reports the line of its operation
// and mode and writes nothing; more than four left reports the step.
TEST(Binop1d, ReportsOfTheDimensionSwitchAndTheStep) {
  const int broadcastlines[] = {1463, 1476, 1489, 1502, 1515, 1528, 1544, 1559, 1574, 1589};
  const int fullvectorlines[] = {1608, 1621, 1634, 1647, 1660, 1673, 1689, 1704, 1719, 1734};
  for (uint32_t type : {type_float, type_uint8, type_int32}) {
    for (size_t o = 0; o < 10; ++o) {
      for (uint32_t arg1vectordim : {1u, 4u}) {
        reportcapture capture;
        uint32_t a[8] = {1, 1, 1, 1, 1, 1, 1, 1}, b[8] = {1, 1, 1, 1, 1, 1, 1, 1}, out[8] = {};
        const scalararray ret = {type, 4, 1, 4, out}, arg0 = {type, 4, 1, 4, a}, arg1 = {type, arg1vectordim, 1, 4, b};
        rundesc<3> desc = {5, {5, 5, 5}, 5, 1};
        EXPECT_EQ(binop1dtable[type](binops[o], &desc, &ret, &arg0, &arg1), 0u);
        EXPECT_EQ(words(desc), (std::vector<uint32_t>{0, 5, 5, 5, 0, 1}));
        const int line = arg1vectordim == 1 ? broadcastlines[o] : fullvectorlines[o];
        EXPECT_EQ(capture.reports(), std::vector<std::string>{reportline(line, nevergethere)});
        EXPECT_EQ(std::vector<uint32_t>(out, out + 8), std::vector<uint32_t>(8, 0));
      }
    }
  }
  // 10 scalars claimed, one vector of 1 done: 9 left, reported, dropped.
  reportcapture capture;
  int8_t a[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, out[10] = {};
  const scalararray ret = {type_int8, 1, 10, 1, out}, arg0 = {type_int8, 1, 10, 1, a};
  rundesc<3> desc = {1, {1, 1, 1}, 10, 1};
  EXPECT_EQ(binop1dtable[type_int8](op_add, &desc, &ret, &arg0, &arg0), 0u);
  EXPECT_EQ(capture.reports(), (std::vector<std::string>{reportline(595, "vectordim <= 4"), reportline(1463, nevergethere)}));
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 0);
}

}  // namespace

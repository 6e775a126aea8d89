// The dispatchers of the two-input operations: every layout the records
// can give, grouped in fours or walked vector by vector, gives the rules'
// values over min(counts) vectors and writes nothing else; refusals write
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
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

// An array over storage of exactly its footprint, `offset` bytes past a
// 16-byte boundary, sentinel bytes around it; scalar k an edge value.
template <typename T>
struct testarray {
  static constexpr size_t pad = 32;
  static constexpr unsigned char sentinel = 0xC3;
  std::vector<unsigned char> bytes;
  size_t start, scalars;
  scalararray record;
  testarray(uint32_t vectordim, uint32_t count, uint32_t stride, size_t offset, size_t salt) {
    scalars = count == 0 ? 0 : size_t(count - 1) * stride + vectordim;
    bytes.assign(scalars * sizeof(T) + 2 * pad + 16, sentinel);
    start = pad;
    while ((reinterpret_cast<uintptr_t>(bytes.data() + start) & 15) != 0) ++start;
    start += offset;
    const std::vector<T> edges = edgevalues<T>();
    for (size_t k = 0; k < scalars; ++k) set(k, edges[(k * 7 + salt) % edges.size()]);
    record = {typeofT<T>, vectordim, count, stride, bytes.data() + start};
  }
  T get(size_t k) const {
    T v;
    std::memcpy(&v, bytes.data() + start + k * sizeof(T), sizeof v);
    return v;
  }
  void set(size_t k, T v) { std::memcpy(bytes.data() + start + k * sizeof(T), &v, sizeof v); }
  bool sentinelsintact() const {
    for (size_t k = 0; k < bytes.size(); ++k)
      if ((k < start || k >= start + scalars * sizeof(T)) && bytes[k] != sentinel) return false;
    return true;
  }
};

template <typename T>
class BinopOfEveryType : public ::testing::Test {};
TYPED_TEST_SUITE(BinopOfEveryType, everyscalartype);

// Layouts of (arg0 vectordim, arg0 stride, arg1 vectordim, arg1 stride,
// ret stride) for a ret of vectordim d: all compact, a constant arg1, a
// broadcast arg1 that moves (never grouped: each vector meets its own
// value), a constant arg0 (never grouped), a strided ret, a wider arg0.
// Counts 0 to 9 with shorter and longer inputs, storage off alignment by
// whole scalars and by single bytes.
TYPED_TEST(BinopOfEveryType, SweepOfLayoutsCountsAndOffsets) {
  using T = TypeParam;
  constexpr bool isfloat = std::is_same_v<T, float>;
  for (uint32_t d = 1; d <= 4; ++d) {
    const uint32_t layouts[][5] = {{d, d, d, d, d}, {d, d, 1, 0, d}, {d, d, 1, 1, d}, {d, d, 1, 3, d},
                                   {d, 0, d, d, d}, {d, 0, 1, 0, d}, {d, d, d, d, d + 1}, {4, d, 4, 4, d}};
    for (const auto& layout : layouts) {
      for (uint32_t retcount = 0; retcount <= 9; ++retcount) {
        for (uint32_t arg0count : {retcount, retcount / 2, retcount + 2}) {
          for (uint32_t arg1count : {retcount, retcount + 1, retcount / 3}) {
            for (size_t offset : {size_t(0), sizeof(T), size_t(1)}) {
              const uint32_t op = binops[(retcount + arg0count + d) % 10];
              testarray<T> ret(d, retcount, layout[4], offset, 1);
              testarray<T> arg0(layout[0], arg0count, layout[1], 0, 2);
              testarray<T> arg1(layout[2], arg1count, layout[3], offset, 3);
              std::vector<T> before(ret.scalars);
              for (size_t k = 0; k < ret.scalars; ++k) before[k] = ret.get(k);
              ASSERT_EQ(binop(&ret.record, op, &arg0.record, &arg1.record), 0u);
              const uint32_t n = std::min({retcount, arg0count, arg1count});
              for (size_t k = 0; k < ret.scalars; ++k) {
                const size_t i = k / layout[4], c = k % layout[4];
                T expected = before[k];
                T lanes = expected;
                if (i < n && c < d) {
                  const T a = arg0.get(i * layout[1] + c);
                  const T b = arg1.get(i * layout[3] + (layout[2] == 1 ? 0 : c));
                  expected = lanes = reference(op, a, b);
                  if constexpr (isfloat) lanes = referencelanes(op, a, b);
                }
                // Aligned float runs grouped in fours may take the four-lane
                // clamp.
                ASSERT_TRUE(samebits(ret.get(k), expected) || (isfloat && samebits(ret.get(k), lanes)))
                    << "vectordim " << d << " layout " << layout[0] << "," << layout[1] << "," << layout[2] << ","
                    << layout[3] << "," << layout[4] << " counts " << retcount << "," << arg0count << ","
                    << arg1count << " offset " << offset << " op " << op << " scalar " << k;
              }
              ASSERT_TRUE(ret.sentinelsintact());
            }
          }
        }
      }
    }
  }
}

// Compact aligned float runs are grouped in fours and go four lanes at a
// time (the four-lane clamp shows it) up to their last whole group: with a
// constant arg1, or with all three of one vectordim above 1.
TEST(Binop, GroupedFloatRunsTakeTheFourLanePath) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    uint32_t vectordim, arg1vectordim, arg1stride;
    size_t lanes;  // scalars done in four lanes of the 10 vectors
  };
  const row rows[] = {{1, 1, 0, 8}, {2, 1, 0, 20}, {2, 2, 2, 20}, {3, 3, 3, 28}, {4, 4, 4, 40},
                      {1, 1, 1, 0}, {2, 1, 2, 0}};
  for (const row& r : rows) {
    floatstorage out(10 * r.vectordim, 0), in0(10 * r.vectordim, 0), in1(40, 0);
    for (size_t k = 0; k < 10 * r.vectordim; ++k) in0[k] = nan;
    for (size_t k = 0; k < 40; ++k) in1[k] = 0.5f;
    const scalararray ret = {type_float, r.vectordim, 10, r.vectordim, out.data()};
    const scalararray arg0 = {type_float, r.vectordim, 10, r.vectordim, in0.data()};
    const scalararray arg1 = {type_float, r.arg1vectordim, 10, r.arg1stride, in1.data()};
    EXPECT_EQ(binop(&ret, op_addsat, &arg0, &arg1), 0u);
    for (size_t k = 0; k < 10 * r.vectordim; ++k) {
      if (k < r.lanes)
        EXPECT_EQ(out[k], 1.0f) << r.vectordim << "," << r.arg1vectordim << " " << k;
      else
        EXPECT_TRUE(std::isnan(out[k])) << r.vectordim << "," << r.arg1vectordim << " " << k;
    }
    EXPECT_TRUE(out.sentinelsintact());
  }
}

TEST(Binop, RefusalsWriteNothing) {
  struct row {
    const char* what;
    uint32_t op;
    uint32_t types[3];
    uint32_t vectordims[3];
    uint32_t counts[3];
    uint32_t strides[3];
  };
  const uint32_t big = 0x80000000u;
  const row rows[] = {
      {"a foreign operation", op_copy, {0, 0, 0}, {4, 4, 4}, {2, 2, 2}, {4, 4, 4}},
      {"a blend operation", op_lerp, {0, 0, 0}, {4, 4, 4}, {2, 2, 2}, {4, 4, 4}},
      {"arg0 of another type", op_add, {2, 1, 2}, {4, 4, 4}, {2, 2, 2}, {4, 4, 4}},
      {"arg1 of another type", op_add, {5, 5, 6}, {4, 4, 4}, {2, 2, 2}, {4, 4, 4}},
      {"no scalar type", op_add, {7, 7, 7}, {4, 4, 4}, {2, 2, 2}, {4, 4, 4}},
      {"ret of no components", op_add, {0, 0, 0}, {0, 4, 4}, {2, 2, 2}, {0, 4, 4}},
      {"ret of five components", op_add, {0, 0, 0}, {5, 5, 5}, {1, 1, 1}, {5, 5, 5}},
      {"arg0 narrower than ret", op_add, {0, 0, 0}, {4, 3, 1}, {2, 2, 2}, {4, 3, 1}},
      {"arg1 fitting no mode", op_add, {0, 0, 0}, {3, 3, 2}, {2, 2, 2}, {3, 3, 2}},
      {"a run beyond 32-bit totals", op_add, {0, 0, 0}, {4, 4, 4}, {big, big, big}, {4, 4, 4}},
      {"vectors beyond the address space", op_add, {0, 0, 0}, {1, 1, 1}, {big, big, big}, {0xFFFFFFFFu, 1, 1}},
  };
  for (const row& r : rows) {
    reportcapture capture;
    floatstorage out(16, 0), in(16, 0);
    const scalararray ret = {r.types[0], r.vectordims[0], r.counts[0], r.strides[0], out.data()};
    const scalararray arg0 = {r.types[1], r.vectordims[1], r.counts[1], r.strides[1], in.data()};
    const scalararray arg1 = {r.types[2], r.vectordims[2], r.counts[2], r.strides[2], in.data()};
    EXPECT_EQ(binop(&ret, r.op, &arg0, &arg1), 1u) << r.what;
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(bitsof(out[k]), floatstorage::sentinel) << r.what;
    EXPECT_TRUE(out.sentinelsintact());
    EXPECT_TRUE(capture.reports().empty());
  }
}

TEST(BinopRegion, ABoxOfEachVolumeAndTheRefusals) {
  // int8 volumes of different sizes: saturated sums of the boxes.
  std::vector<int8_t> r(5 * 4 * 3 * 2, 9), a(4 * 4 * 4 * 2), b(6 * 3 * 2);
  for (size_t k = 0; k < a.size(); ++k) a[k] = int8_t(k * 37);
  for (size_t k = 0; k < b.size(); ++k) b[k] = int8_t(k * 91);
  const scalararray3d ret = {{type_int8, 2, 60, 2, r.data()}, 5, 4, 3};
  const scalararray3d arg0 = {{type_int8, 2, 64, 2, a.data()}, 4, 4, 4};
  const scalararray3d arg1 = {{type_int8, 1, 36, 1, b.data()}, 6, 3, 2};
  const regionsize size = {3, 2, 2};
  const std::vector<int8_t> before = r;
  EXPECT_EQ(binopregion({&ret, 1, 2, 1}, op_addsat, {&arg0, 0, 1, 2}, {&arg1, 2, 0, 0}, size), 0u);
  for (uint32_t z = 0; z < 3; ++z)
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 5; ++x)
        for (uint32_t c = 0; c < 2; ++c) {
          const size_t k = ((z * 4 + y) * 5 + x) * 2 + c;
          int8_t expected = before[k];
          if (x >= 1 && x < 4 && y >= 2 && y < 4 && z >= 1 && z < 3) {
            const int8_t av = a[(((z - 1 + 2) * 4 + (y - 2 + 1)) * 4 + (x - 1)) * 2 + c];
            const int8_t bv = b[((z - 1) * 3 + (y - 2)) * 6 + (x - 1 + 2)];
            expected = reference<int8_t>(op_addsat, av, bv);
          }
          EXPECT_EQ(r[k], expected) << x << "," << y << "," << z << "," << c;
        }
  // Empty boxes: 0, nothing written.
  const std::vector<int8_t> after = r;
  for (const regionsize& empty : {regionsize{0, 2, 2}, regionsize{3, 0, 2}, regionsize{3, 2, 0}})
    EXPECT_EQ(binopregion({&ret, 1, 2, 1}, op_add, {&arg0, 0, 1, 2}, {&arg1, 2, 0, 0}, empty), 0u);
  EXPECT_EQ(r, after);
  // Refusals: 1, nothing written.
  const scalararray3d other = {{type_uint8, 2, 64, 2, a.data()}, 4, 4, 4};
  const scalararray3d misfit = {{type_int8, 3, 12, 3, a.data()}, 2, 2, 3};  // arg1 of 3 against arg0 of 2
  const scalararray3d five = {{type_int8, 5, 12, 5, r.data()}, 2, 2, 3};
  EXPECT_EQ(binopregion({&ret, 1, 2, 1}, op_lerp, {&arg0, 0, 1, 2}, {&arg1, 2, 0, 0}, size), 1u);
  EXPECT_EQ(binopregion({&ret, 1, 2, 1}, op_add, {&other, 0, 1, 2}, {&arg1, 2, 0, 0}, size), 1u);
  EXPECT_EQ(binopregion({&ret, 1, 2, 1}, op_add, {&arg0, 0, 1, 2}, {&misfit, 0, 0, 0}, {2, 2, 2}), 1u);
  EXPECT_EQ(binopregion({&ret, 3, 2, 1}, op_add, {&arg0, 0, 1, 2}, {&arg1, 2, 0, 0}, size), 1u);  // outside
  EXPECT_EQ(binopregion({&five, 0, 0, 0}, op_add, {&five, 0, 0, 0}, {&five, 0, 0, 0}, {1, 1, 1}), 1u);
  EXPECT_EQ(r, after);
}

}  // namespace

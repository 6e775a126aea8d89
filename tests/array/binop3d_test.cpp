// The two-input region kernels: sub-boxes of volumes with sentinels around
// them, the four-lane region paths against the scalar code, partial first
// slices, empty regions, refusals and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "arraykernels/binop.h"
#include "arraykernels/binoprules.h"
#include "binopreference.h"
#include "floatbits.h"
#include "reports.h"

namespace {

using namespace binoptest;

std::vector<uint32_t> words(const regiondesc<3>& d) {
  std::vector<uint32_t> w(sizeof d / 4);
  std::memcpy(w.data(), &d, sizeof d);
  return w;
}

// A volume over storage of exactly its footprint, `offset` bytes past a
// 16-byte boundary, with sentinel bytes before and after it; scalar k
// starts as an edge value of T.
template <typename T>
struct testvolume {
  static constexpr size_t pad = 32;
  static constexpr unsigned char sentinel = 0xA7;
  std::vector<unsigned char> bytes;
  size_t start, scalars;
  scalararray3d record;

  testvolume(uint32_t vectordim, uint32_t stride, uint32_t sizex, uint32_t sizey, uint32_t sizez,
             size_t offset, size_t salt) {
    const uint32_t count = sizex * sizey * sizez;
    scalars = stride == 0 ? vectordim : size_t(count - 1) * stride + vectordim;
    bytes.assign(scalars * sizeof(T) + 2 * pad + 16, sentinel);
    start = pad + offset;
    while ((reinterpret_cast<uintptr_t>(bytes.data() + start - offset) & 15) != 0) ++start;
    const std::vector<T> edges = edgevalues<T>();
    for (size_t k = 0; k < scalars; ++k) set(k, edges[(k * 5 + salt) % edges.size()]);
    record = {{typeofT<T>, vectordim, count, stride, bytes.data() + start}, sizex, sizey, sizez};
  }
  T get(size_t k) const {
    T v;
    std::memcpy(&v, bytes.data() + start + k * sizeof(T), sizeof v);
    return v;
  }
  void set(size_t k, T v) { std::memcpy(bytes.data() + start + k * sizeof(T), &v, sizeof v); }
  size_t at(uint32_t x, uint32_t y, uint32_t z) const {
    return ((size_t(z) * record.sizey + y) * record.sizex + x) * record.array.stride;
  }
  regionplace place(uint32_t x, uint32_t y, uint32_t z) const { return {&record, x, y, z}; }
  bool sentinelsintact() const {
    for (size_t k = 0; k < bytes.size(); ++k)
      if ((k < start || k >= start + scalars * sizeof(T)) && bytes[k] != sentinel) return false;
    return true;
  }
  std::vector<T> values() const {
    std::vector<T> v(scalars);
    for (size_t k = 0; k < scalars; ++k) v[k] = get(k);
    return v;
  }
};

bool inbox(uint32_t x, uint32_t y, uint32_t z, const regionplace& p, const regionsize& s) {
  return x >= p.x && x < p.x + s.w && y >= p.y && y < p.y + s.h && z >= p.z && z < p.z + s.d;
}

// How arg1 meets arg0 in a region test.
struct regionlayout {
  const char* name;
  bool broadcast, constant;
};
const regionlayout regionlayouts[] = {
    {"fullvector", false, false}, {"broadcast per vector", true, false}, {"broadcast constant", true, true}};

template <typename T>
class Binop3dOfEveryType : public ::testing::Test {};
TYPED_TEST_SUITE(Binop3dOfEveryType, everyscalartype);

// A 3 x 2 x 2 box in each of three volumes of different sizes (so each
// array has its own skips): the box of ret gets the rules' values of the
// corresponding vectors, everything else of ret stays as it was. Float
// vector4 volumes on 16-byte boundaries go four lanes at a time; the same
// values 4 bytes off go through the scalar code, and the two agree to the
// bit but for the four-lane clamp of NaN and -0.0.
TYPED_TEST(Binop3dOfEveryType, SubBoxesOfVolumesOfDifferentSizes) {
  using T = TypeParam;
  const regionsize size = {3, 2, 2};
  for (const regionlayout& layout : regionlayouts) {
    for (uint32_t vectordim : {1u, 3u, 4u}) {
      for (uint32_t op : binops) {
        std::vector<T> results[2];
        std::vector<bool> written;
        for (size_t misaligned = 0; misaligned < 2; ++misaligned) {
          const size_t offset = misaligned * (std::is_same_v<T, float> ? 4 : 1);
          testvolume<T> ret(vectordim, vectordim, 5, 4, 3, offset, 1);
          testvolume<T> arg0(vectordim, vectordim, 4, 3, 4, offset, 2);
          const uint32_t arg1vectordim = layout.broadcast ? 1 : vectordim;
          testvolume<T> arg1(arg1vectordim, layout.constant ? 0 : layout.broadcast ? 4 : vectordim,
                             layout.constant ? 1 : 6, layout.constant ? 1 : 3, layout.constant ? 1 : 2, offset, 3);
          const regionplace retbox = ret.place(1, 1, 1), arg0box = arg0.place(0, 1, 2);
          const regionplace arg1box = layout.constant ? arg1.place(0, 0, 0) : arg1.place(2, 0, 0);
          const std::vector<T> before = ret.values();
          // A constant operand is one vector of stride 0: describe its box as
          // one vector and give it no skips.
          regiondesc<3> desc;
          scalararray placed[3];
          if (layout.constant) {
            regiondesc<2> two;
            scalararray placedtwo[2];
            ASSERT_TRUE(fillregion(two, placedtwo, {retbox, arg0box}, size));
            desc = {{two.stride[0], two.stride[1], 0}, {two.skip[0], two.skip[1], {0, 0}},
                    two.rowsperslice, two.vectordim, two.rows, two.vectorsperrow};
            placed[0] = placedtwo[0], placed[1] = placedtwo[1], placed[2] = arg1.record.array;
          } else {
            ASSERT_TRUE(fillregion(desc, placed, {retbox, arg0box, arg1box}, size));
          }
          ASSERT_EQ(binop3dtable[typeofT<T>](op, &desc, &placed[0], &placed[1], &placed[2]), 0u);
          EXPECT_EQ(desc.rows, 0u);
          const bool lanes = std::is_same_v<T, float> && vectordim == 4 && !misaligned;
          for (uint32_t z = 0; z < 3; ++z)
            for (uint32_t y = 0; y < 4; ++y)
              for (uint32_t x = 0; x < 5; ++x)
                for (uint32_t c = 0; c < vectordim; ++c) {
                  const size_t k = ret.at(x, y, z) + c;
                  T expected = before[k];
                  written.resize(ret.scalars);
                  written[k] = inbox(x, y, z, retbox, size);
                  if (written[k]) {
                    const uint32_t bx = x - 1, by = y - 1, bz = z - 1;
                    const T a = arg0.get(arg0.at(bx, by + 1, bz + 2) + c);
                    const T b = layout.constant ? arg1.get(0)
                                                : arg1.get(arg1.at(bx + 2, by, bz) + (layout.broadcast ? 0 : c));
                    expected = reference(op, a, b);
                    if constexpr (std::is_same_v<T, float>)
                      if (lanes) expected = referencelanes(op, a, b);
                  }
                  ASSERT_TRUE(samebits(ret.get(k), expected))
                      << layout.name << " vectordim " << vectordim << " op " << op << " at " << x << "," << y
                      << "," << z << "," << c << " offset " << offset;
                }
          ASSERT_TRUE(ret.sentinelsintact());
          results[misaligned] = ret.values();
        }
        // Aligned against misaligned: identical bits, but for the four-lane
        // clamp where the aligned float vector4 run went four lanes at a time.
        for (size_t k = 0; k < results[0].size(); ++k) {
          T scalar = results[1][k];
          if constexpr (std::is_same_v<T, float>)
            if (vectordim == 4 && written[k]) scalar = lanesof(op, scalar);
          ASSERT_TRUE(identicalbits(results[0][k], scalar)) << layout.name << " op " << op << " " << k;
        }
      }
    }
  }
}

// Rows 5 in slices of 2: a first slice of one row, then two whole ones;
// the slice skip follows rows 1, 3 and 5. The same walk in four lanes
// (vectors of four floats, skips in units of 16 bytes) and in scalar code.
TEST(Binop3d, PartialFirstSlice) {
  const std::vector<size_t> written = {0, 12, 14, 26, 28};
  {
    std::vector<uint8_t> bytes(40, 0xFF), one(40, 1);
    const scalararray ret = {type_uint8, 1, 40, 1, bytes.data()}, arg = {type_uint8, 1, 40, 1, one.data()};
    regiondesc<3> desc = {{1, 1, 1}, {{1, 10}, {1, 10}, {1, 10}}, 2, 1, 5, 1};
    EXPECT_EQ(binop3dtable[type_uint8](op_addsat, &desc, &ret, &arg, &arg), 0u);
    EXPECT_EQ(desc.rows, 0u);
    std::vector<uint8_t> expected(40, 0xFF);
    for (size_t k : written) expected[k] = 2;
    EXPECT_EQ(bytes, expected);
  }
  for (size_t offset : {0u, 1u}) {
    floatstorage out(160, offset), in(160, offset);
    for (size_t k = 0; k < 160; ++k) out[k] = -1.0f, in[k] = float(k);
    const scalararray ret = {type_float, 4, 40, 4, out.data()}, arg = {type_float, 4, 40, 4, in.data()};
    regiondesc<3> desc = {{4, 4, 4}, {{16, 160}, {16, 160}, {16, 160}}, 2, 4, 5, 1};
    EXPECT_EQ(binop3dtable[type_float](op_add, &desc, &ret, &arg, &arg), 0u);
    EXPECT_EQ(desc.rows, 0u);
    for (size_t k = 0; k < 160; ++k) {
      const bool w = std::find(written.begin(), written.end(), k / 4) != written.end();
      EXPECT_EQ(out[k], w ? 2.0f * float(k) : -1.0f) << "offset " << offset << " float " << k;
    }
    EXPECT_TRUE(out.sentinelsintact());
  }
}

// An empty region (no rows, or no rows per slice) is left alone: 0,
// nothing written, the descriptor as it was, in the members and in the
// four-lane paths alike, whatever the operation.
TYPED_TEST(Binop3dOfEveryType, EmptyRegionsLeaveEverythingAsGiven) {
  using T = TypeParam;
  const uint32_t shapes[][2] = {{0, 3}, {6, 0}, {0, 0}};  // rows, rowsperslice
  for (const auto& shape : shapes) {
    for (uint32_t op : {2u, 11u, 1u, 12u}) {
      for (uint32_t arg1vectordim : {1u, 4u}) {
        floatstorage out(32, 0), in(32, 0);
        for (size_t k = 0; k < 32; ++k) in[k] = 0.5f;
        const uint32_t type = typeofT<T>;
        const scalararray ret = {type, 4, 8, 4, out.data()}, arg0 = {type, 4, 8, 4, in.data()},
                          arg1 = {type, arg1vectordim, 8, 4, in.data()};
        regiondesc<3> desc = {{4, 4, 4}, {{0, 0}, {0, 0}, {0, 0}}, shape[1], 4, shape[0], 2};
        const std::vector<uint32_t> given = words(desc);
        EXPECT_EQ(binop3dtable[type](op, &desc, &ret, &arg0, &arg1), 0u);
        EXPECT_EQ(words(desc), given);
        for (size_t k = 0; k < 32; ++k) EXPECT_EQ(bitsof(out[k]), floatstorage::sentinel);
        if (std::is_same_v<T, float>) {
          for (auto path : {binop3d_ssebroadcast, binop3d_ssefullvector}) {
            float* r = out.data();
            const float *a = in.data(), *b = in.data();
            EXPECT_EQ(path(op, &desc, &r, &a, &b), isbinop(op) ? 0u : 1u);
            EXPECT_EQ(words(desc), given);
            EXPECT_TRUE(r == out.data() && a == in.data() && b == in.data());
          }
        }
        EXPECT_TRUE(out.sentinelsintact());
      }
    }
  }
}

// Shapes that do not fit and foreign operations: 0, nothing written, rows
// as they were, for every member (the float one's path refuses first).
TYPED_TEST(Binop3dOfEveryType, RefusalsWriteNothing) {
  using T = TypeParam;
  reportcapture capture;
  struct row {
    uint32_t op, arg0vectordim, arg1vectordim;
  };
  const row rows[] = {{op_add, 3, 2}, {op_mul, 4, 3}, {op_clear, 4, 4}, {op_copy, 4, 1}, {op_lerp, 4, 4}};
  for (const row& r : rows) {
    floatstorage out(32, 0), in(32, 0);
    const scalararray ret = {typeofT<T>, 4, 8, 4, out.data()}, arg0 = {typeofT<T>, r.arg0vectordim, 8, 4, in.data()},
                      arg1 = {typeofT<T>, r.arg1vectordim, 8, 4, in.data()};
    regiondesc<3> desc = {{4, 4, 4}, {{0, 0}, {0, 0}, {0, 0}}, 2, 4, 4, 2};
    const std::vector<uint32_t> given = words(desc);
    EXPECT_EQ(binop3dtable[typeofT<T>](r.op, &desc, &ret, &arg0, &arg1), 0u);
    EXPECT_EQ(words(desc), given);
    for (size_t k = 0; k < 32; ++k) EXPECT_EQ(bitsof(out[k]), floatstorage::sentinel);
  }
  EXPECT_TRUE(capture.reports().empty());
}

// One skip that is not a multiple of 16 bytes fails the gate: the scalar
// code does the region (its clamp keeps NaN), and no four-lane access is
// made unaligned. With every skip a multiple of 16 the path clamps NaN to 1.
TEST(Binop3d, TheGateTestsEverySkip) {
  for (uint32_t arg0rowskip : {8u, 16u}) {
    floatstorage out(64, 0), in0(80, 0), in1(64, 0);
    for (size_t k = 0; k < 80; ++k) in0[k] = std::numeric_limits<float>::quiet_NaN();
    for (size_t k = 0; k < 64; ++k) in1[k] = 0.25f;
    const scalararray ret = {type_float, 4, 16, 4, out.data()}, arg0 = {type_float, 4, 16, 4, in0.data()},
                      arg1 = {type_float, 4, 16, 4, in1.data()};
    regiondesc<3> desc = {{4, 4, 4}, {{0, 0}, {arg0rowskip, 0}, {0, 0}}, 2, 4, 4, 4};
    EXPECT_EQ(binop3dtable[type_float](op_addsat, &desc, &ret, &arg0, &arg1), 0u);
    for (size_t k = 0; k < 64; ++k) {
      if (arg0rowskip == 16)
        EXPECT_EQ(out[k], 1.0f) << k;
      else
        EXPECT_TRUE(std::isnan(out[k])) << k;
    }
  }
}

// ret as arg1 itself in broadcast mode (same data and stride) gives the
// results of separate storage, in four lanes and in scalar code.
TYPED_TEST(Binop3dOfEveryType, RetAsTheBroadcastOperand) {
  using T = TypeParam;
  for (uint32_t op : binops) {
    floatstorage acells(32, 0), bcells(32, 0), scells(32, 0);
    T* a = reinterpret_cast<T*>(acells.data());
    T* b = reinterpret_cast<T*>(bcells.data());
    const std::vector<T> edges = edgevalues<T>();
    for (size_t k = 0; k < 32; ++k) a[k] = edges[k % edges.size()], b[k] = edges[(k * 3 + 1) % edges.size()];
    const scalararray ra = {typeofT<T>, 4, 8, 4, a}, rb = {typeofT<T>, 1, 8, 4, b},
                      rs = {typeofT<T>, 4, 8, 4, scells.data()};
    regiondesc<3> desc = {{4, 4, 4}, {{0, 0}, {0, 0}, {0, 0}}, 2, 4, 4, 2}, again = desc;
    ASSERT_EQ(binop3dtable[typeofT<T>](op, &desc, &rs, &ra, &rb), 0u);
    ASSERT_EQ(binop3dtable[typeofT<T>](op, &again, &rb, &ra, &rb), 0u);
    const T* separate = reinterpret_cast<const T*>(scells.data());
    for (size_t k = 0; k < 32; ++k) ASSERT_TRUE(samebits(b[k], separate[k])) << "op " << op << " " << k;
  }
}

// A row of a vectordim outside 1 to 4 reports the line of its operation and
// mode once per row, writes nothing, and the walk goes on to the end.
TEST(Binop3d, ReportsOncePerRow) {
  const int broadcastlines[] = {1463, 1476, 1489, 1502, 1515, 1528, 1544, 1559, 1574, 1589};
  const int fullvectorlines[] = {1608, 1621, 1634, 1647, 1660, 1673, 1689, 1704, 1719, 1734};
  for (uint32_t type : {type_float, type_int16}) {
    for (size_t o = 0; o < 10; ++o) {
      for (uint32_t arg1vectordim : {1u, 4u}) {
        for (uint32_t vectordim : {0u, 5u}) {
          reportcapture capture;
          uint32_t cells[40] = {}, in[40] = {};
          const scalararray ret = {type, 4, 8, 4, cells}, arg0 = {type, 4, 8, 4, in},
                            arg1 = {type, arg1vectordim, 8, 4, in};
          regiondesc<3> desc = {{5, 5, 5}, {{0, 0}, {0, 0}, {0, 0}}, 2, vectordim, 3, 2};
          EXPECT_EQ(binop3dtable[type](binops[o], &desc, &ret, &arg0, &arg1), 0u);
          EXPECT_EQ(desc.rows, 0u);
          const std::string report = reportline(arg1vectordim == 1 ? broadcastlines[o] : fullvectorlines[o], nevergethere);
          EXPECT_EQ(capture.reports(), std::vector<std::string>(3, report));
          EXPECT_EQ(std::vector<uint32_t>(cells, cells + 40), std::vector<uint32_t>(40, 0));
        }
      }
    }
  }
}

}  // namespace

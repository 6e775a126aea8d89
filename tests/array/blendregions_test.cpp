// The blend region kernels and the region dispatcher: sub-boxes of
// volumes with guards around them, partial first slices, the four-lane
// region path against the scalar walk, empty and refused regions.
#include <gtest/gtest.h>

#include <vector>

#include "blendarrays.h"
#include "reports.h"

namespace {

std::vector<uint32_t> words(const regiondesc<4>& d) {
  std::vector<uint32_t> w(d.stride, d.stride + 4);
  for (const regionskip& s : d.skip) w.insert(w.end(), {s.rowskip, s.sliceskip});
  w.insert(w.end(), {d.rowsperslice, d.vectordim, d.rows, d.vectorsperrow});
  return w;
}

// What ret's storage holds after the walk a descriptor describes, the
// pointers moved as the region walk moves them: by the strides within a
// row, by the row skip after each row and by the slice skip on top of it
// when the rows left fill whole slices.
template <typename T>
std::vector<T> expectedwalk(uint32_t op, const regiondesc<4>& desc, guardedarray<T>* const (&arrays)[4]) {
  std::vector<T> expected = arrays[0]->storage;
  const bool broadcast = arrays[3]->record.vectordim == 1;
  const uint32_t type = scalartypeof<T>;
  size_t at[4] = {0, 0, 0, 0};  // scalars past each array's first
  for (uint32_t row = 0; row < desc.rows; ++row) {
    for (uint32_t v = 0; v < desc.vectorsperrow; ++v) {
      for (uint32_t c = 0; c < desc.vectordim; ++c)
        expected[arrays[0]->first + at[0] + c] =
            referenceblend(op, arrays[1]->value(at[1] + c), arrays[2]->value(at[2] + c),
                           arrays[3]->value(at[3] + (broadcast ? 0 : c)), referencelo[type], referencehi[type]);
      for (int a = 0; a < 4; ++a) at[a] += desc.stride[a];
    }
    const bool sliceend = (desc.rows - row - 1) % desc.rowsperslice == 0;
    for (int a = 0; a < 4; ++a)
      at[a] += (desc.skip[a].rowskip + (sliceend ? desc.skip[a].sliceskip : 0)) / sizeof(T);
  }
  return expected;
}

template <typename T>
class BlendRegion : public ::testing::Test {};
TYPED_TEST_SUITE(BlendRegion, everyscalartype);

// Descriptors walked by every member, every operation and both modes: a
// first slice of one row, then two of two (rows 5 in slices of 2); arrays
// of different strides and skips; for float vector4s the four-lane path
// (skips of 16-byte multiples) and the scalar walk (one skip of 8 bytes,
// or storage off the boundary) alike.
TYPED_TEST(BlendRegion, WalksAsTheDescriptorSays) {
  using T = TypeParam;
  const uint32_t s = sizeof(T);
  struct walk {
    uint32_t vectordim;
    uint32_t strides[4];
    uint32_t rowskips[4];   // in scalars
    uint32_t sliceskips[4]; // in scalars
    uint32_t rowsperslice, rows, vectorsperrow;
    size_t offset;
  };
  const walk walks[] = {
      {1, {1, 1, 1, 1}, {1, 2, 0, 1}, {10, 3, 4, 10}, 2, 5, 1, 0},
      {3, {3, 4, 3, 3}, {3, 0, 6, 3}, {9, 4, 0, 9}, 2, 5, 3, 0},
      {4, {4, 4, 4, 4}, {4, 8, 0, 4}, {16, 0, 12, 16}, 2, 5, 3, 0},
      {4, {4, 8, 4, 4}, {2, 8, 0, 4}, {16, 0, 12, 16}, 3, 6, 2, 0},
      {4, {4, 4, 4, 4}, {4, 8, 0, 4}, {16, 0, 12, 16}, 2, 5, 3, 1},
      {2, {2, 2, 2, 0}, {4, 2, 2, 0}, {0, 6, 2, 0}, 1, 3, 4, 0},
  };
  for (const walk& w : walks)
    for (bool broadcast : {true, false})
      for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
        regiondesc<4> desc = {{}, {}, w.rowsperslice, w.vectordim, w.rows, w.vectorsperrow};
        uint32_t spans[4];
        for (int a = 0; a < 4; ++a) {
          desc.stride[a] = w.strides[a];
          desc.skip[a] = {w.rowskips[a] * s, w.sliceskips[a] * s};
          spans[a] = w.rows * (w.vectorsperrow * w.strides[a] + w.rowskips[a]) + w.rows * w.sliceskips[a] + 4;
        }
        guardedarray<T> ret(0, 1, spans[0], 1, w.offset), arg0(1, 1, spans[1], 1, w.offset),
            arg1(2, 1, spans[2], 1, w.offset), weight(3, 1, spans[3], 1, w.offset);
        // Of the records only the vectordim words of arg0 and the weight
        // are read, for the mode.
        arg0.record.vectordim = w.vectordim;
        weight.record.vectordim = broadcast ? 1 : w.vectordim;
        guardedarray<T>* const arrays[4] = {&ret, &arg0, &arg1, &weight};
        const std::vector<T> expected = expectedwalk(op, desc, arrays);
        EXPECT_EQ(blend3dtable[scalartypeof<T>](op, &desc, &ret.record, &arg0.record, &arg1.record, &weight.record), 0u);
        EXPECT_EQ(storagediff(ret.storage, expected, ret.first), "")
            << "walk " << (&w - walks) << ", op " << op << (broadcast ? ", broadcast" : ", fullvector");
        EXPECT_EQ(desc.rows, 0u);
      }
}

// Empty regions (no rows, no rows per slice) and refused calls write
// nothing and leave every word of the descriptor; a foreign operation is
// told first. Rows of no vectors are walked: only rows changes.
TYPED_TEST(BlendRegion, EmptyAndRefusedRegions) {
  using T = TypeParam;
  guardedarray<T> ret(0, 4, 8, 4), arg0(1, 4, 8, 4), arg1(2, 4, 8, 4), weight(3, 4, 8, 4), misfit(3, 3, 8, 3);
  const std::vector<T> before = ret.storage;
  const uint32_t type = scalartypeof<T>;
  struct call {
    uint32_t op, rows, rowsperslice, vectorsperrow;
    const scalararray* weight;
    uint32_t result, rowsafter;
  };
  const call calls[] = {
      {op_lerp, 0, 2, 2, &weight.record, 0, 0},       {op_lerp, 4, 0, 2, &weight.record, 0, 4},
      {16, 0, 2, 2, &weight.record, 1, 0},            {op_divsat, 4, 2, 2, &weight.record, 1, 4},
      {op_madd, 4, 2, 2, &misfit.record, 0, 4},       {16, 4, 2, 2, &misfit.record, 0, 4},
      {op_maddsat, 4, 2, 0, &weight.record, 0, 0},
  };
  for (const call& c : calls) {
    regiondesc<4> desc = {{4, 4, 4, 4}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, c.rowsperslice, 4, c.rows, c.vectorsperrow};
    regiondesc<4> after = desc;
    after.rows = c.rowsafter;
    EXPECT_EQ(blend3dtable[type](c.op, &desc, &ret.record, &arg0.record, &arg1.record, c.weight), c.result)
        << "op " << c.op << " rows " << c.rows;
    EXPECT_EQ(words(desc), words(after)) << "op " << c.op << " rows " << c.rows;
    EXPECT_EQ(ret.storage, before);
  }
}

// A vectordim outside 1 to 4 is reported once per row with the line of
// the member, mode and operation; nothing is written and the walk ends.
TYPED_TEST(BlendRegion, VectordimAboveFourReportedPerRow) {
  using T = TypeParam;
  const bool isfloat = std::is_same_v<T, float>;
  const int lines[2][2][4] = {{{1781, 1797, 1811, 1827}, {1848, 1865, 1879, 1895}},
                              {{1953, 1969, 1983, 1999}, {2019, 2034, 2049, 2065}}};
  guardedarray<T> ret(0, 5, 6, 5), arg0(1, 5, 6, 5), weight(3, 1, 6, 5);
  const std::vector<T> before = ret.storage;
  for (bool broadcast : {true, false})
    for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
      reportcapture capture;
      regiondesc<4> desc = {{5, 5, 5, 5}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 1, 5, 3, 2};
      EXPECT_EQ(blend3dtable[scalartypeof<T>](op, &desc, &ret.record, &arg0.record, &arg0.record,
                                              broadcast ? &weight.record : &arg0.record),
                0u);
      const std::string report = reportline(lines[isfloat][broadcast ? 0 : 1][op - op_lerp], nevergethere);
      EXPECT_EQ(capture.reports(), (std::vector<std::string>{report, report, report}));
      EXPECT_EQ(desc.rows, 0u);
      EXPECT_EQ(ret.storage, before);
    }
}

// A volume over guarded storage, its vector (x, y, z) at index
// (z * sizey + y) * sizex + x, `stride` scalars apart.
template <typename T>
struct guardedvolume {
  guardedarray<T> array;
  scalararray3d record;
  guardedvolume(uint32_t which, uint32_t vectordim, uint32_t stride, uint32_t sx, uint32_t sy, uint32_t sz,
                size_t offset = 0)
      : array(which, vectordim, sx * sy * sz, stride, offset), record{array.record, sx, sy, sz} {}
  size_t at(uint32_t x, uint32_t y, uint32_t z) const {
    return ((size_t(z) * record.sizey + y) * record.sizex + x) * record.array.stride;
  }
  regionplace place(uint32_t x, uint32_t y, uint32_t z) const { return {&record, x, y, z}; }
};

// Through the dispatcher: a 2 x 2 x 3 box of each of four volumes of
// different sizes, with one weight for the whole box, one per vector, or
// a weight vector per vector; every vector of ret's box blended from the
// vectors at the same place of the other boxes, nothing else written.
TYPED_TEST(BlendRegion, DispatchedSubBoxes) {
  using T = TypeParam;
  const uint32_t type = scalartypeof<T>;
  const regionsize size = {2, 2, 3};
  for (size_t offset : {0, 1})
    for (int weighting = 0; weighting < 3; ++weighting)
      for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
        guardedvolume<T> ret(0, 4, 4, 4, 4, 4, offset), arg0(1, 4, 4, 5, 3, 3, offset), arg1(2, 4, 8, 3, 4, 5, offset);
        guardedvolume<T> weight(3, weighting == 2 ? 4 : 1, weighting == 0 ? 0 : weighting == 1 ? 1 : 4, 4, 3, 4, offset);
        const regionplace places[4] = {ret.place(1, 2, 1), arg0.place(3, 0, 0), arg1.place(0, 1, 2), weight.place(2, 1, 1)};
        std::vector<T> expected = ret.array.storage;
        for (uint32_t z = 0; z < size.d; ++z)
          for (uint32_t y = 0; y < size.h; ++y)
            for (uint32_t x = 0; x < size.w; ++x) {
              const auto index = [&](const guardedvolume<T>& v, const regionplace& p) {
                return v.at(p.x + x, p.y + y, p.z + z);
              };
              for (uint32_t c = 0; c < 4; ++c)
                expected[ret.array.first + index(ret, places[0]) + c] = referenceblend(
                    op, arg0.array.value(index(arg0, places[1]) + c), arg1.array.value(index(arg1, places[2]) + c),
                    weight.array.value(weighting == 2 ? index(weight, places[3]) + c : index(weight, places[3])),
                    referencelo[type], referencehi[type]);
            }
        const std::vector<T> inputs[3] = {arg0.array.storage, arg1.array.storage, weight.array.storage};
        EXPECT_EQ(blendregion(places[0], op, places[1], places[2], places[3], size), 0u);
        EXPECT_EQ(storagediff(ret.array.storage, expected, ret.array.first), "")
            << "op " << op << ", weighting " << weighting << ", offset " << offset;
        EXPECT_TRUE(arg0.array.storage == inputs[0] && arg1.array.storage == inputs[1] &&
                    weight.array.storage == inputs[2]);
      }
}

// Broadcast with ret over the weight's storage (the same data, stride and
// skips): each vector meets its weight as it was before it was written.
TYPED_TEST(BlendRegion, BroadcastWeightUnderRet) {
  using T = TypeParam;
  for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
    guardedarray<T> ret(3, 4, 12, 4), arg0(1, 4, 12, 4), arg1(2, 4, 12, 4), weight(3, 1, 12, 4);
    regiondesc<4> desc = {{4, 4, 4, 4}, {{16 * sizeof(T), 0}, {0, 0}, {0, 0}, {16 * sizeof(T), 0}}, 2, 4, 2, 2};
    guardedarray<T>* const arrays[4] = {&ret, &arg0, &arg1, &weight};
    const std::vector<T> expected = expectedwalk(op, desc, arrays);
    scalararray under = ret.record;
    under.vectordim = 1;
    EXPECT_EQ(blend3dtable[scalartypeof<T>](op, &desc, &ret.record, &arg0.record, &arg1.record, &under), 0u);
    EXPECT_EQ(storagediff(ret.storage, expected, ret.first), "") << "op " << op;
  }
}

// Boxes the dispatcher refuses: 1, with nothing written.
TEST(BlendRegionDispatch, Refusals) {
  guardedvolume<int16_t> ret(0, 3, 3, 4, 4, 2), arg0(1, 3, 3, 4, 4, 2), weight(3, 3, 3, 4, 4, 2),
      pair(3, 2, 2, 4, 4, 2), five(0, 5, 5, 4, 4, 2), floats(0, 3, 3, 4, 4, 2);
  floats.record.array.type = type_float;
  const std::vector<int16_t> before = ret.array.storage;
  struct refusal {
    const char* what;
    uint32_t op;
    regionplace places[4];
    regionsize size;
  };
  const refusal refusals[] = {
      {"foreign operation", op_add, {ret.place(0, 0, 0), arg0.place(0, 0, 0), arg0.place(0, 0, 0), weight.place(0, 0, 0)}, {2, 2, 2}},
      {"weight neither one nor arg0's", op_lerp, {ret.place(0, 0, 0), arg0.place(0, 0, 0), arg0.place(0, 0, 0), pair.place(0, 0, 0)}, {2, 2, 2}},
      {"ret of five components", op_lerp, {five.place(0, 0, 0), five.place(0, 0, 0), five.place(0, 0, 0), five.place(0, 0, 0)}, {2, 2, 2}},
      {"arg1 of another type", op_lerp, {ret.place(0, 0, 0), arg0.place(0, 0, 0), floats.place(0, 0, 0), weight.place(0, 0, 0)}, {2, 2, 2}},
      {"box past the volume", op_lerp, {ret.place(3, 0, 0), arg0.place(0, 0, 0), arg0.place(0, 0, 0), weight.place(0, 0, 0)}, {2, 2, 2}},
  };
  for (const refusal& r : refusals) {
    EXPECT_EQ(blendregion(r.places[0], r.op, r.places[1], r.places[2], r.places[3], r.size), 1u) << r.what;
    EXPECT_EQ(ret.array.storage, before) << r.what;
  }
  EXPECT_EQ(blendregion(ret.place(4, 0, 0), op_lerp, arg0.place(0, 0, 0), arg0.place(0, 0, 0), weight.place(0, 0, 0),
                        {0, 2, 2}),
            0u);
  EXPECT_EQ(ret.array.storage, before);
}

}  // namespace

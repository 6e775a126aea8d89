/*
 * Checks clearing and copying of boxes inside three-dimensional volumes. fillregion turns places
 * and a box size into a descriptor of strides, byte skips and row counts, plus records moved to
 * the box's first vector; the members of clear3dtable and copy3dtable walk that descriptor and use
 * up its rows. clearregion and copyregion take the places and size directly and return 1, writing
 * nothing, for a box they refuse. Some tests write descriptors by hand to reach one case of the
 * walk. Volumes filled with nonzero marks reveal changes outside the box.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "misaligned.h"
#include "reports.h"
#include "reservedbytes.h"
#include "scalarregions.h"

namespace {

// A volume over storage of exactly its footprint, so that a scalar read or
// written past it is caught; scalar k starts as `mark`(k), never 0.
template <typename T>
struct testvolume {
  std::vector<T> storage;
  // Its data points into storage, and place hands out the address of this record. A testvolume
  // must therefore outlive its places, and a copy of one would still point at the storage of the
  // first.
  scalararray3d record;

  testvolume(uint32_t type, uint32_t vectordim, uint32_t stride, uint32_t sizex, uint32_t sizey,
             uint32_t sizez) {
    const uint32_t count = sizex * sizey * sizez;
    // The last vector takes only its components, not a full stride: 60 vectors of 4 scalars at
    // stride 5 need 59 * 5 + 4 = 299. Each size must be at least 1, because a count of 0 would
    // wrap in count - 1.
    storage.resize(size_t(count - 1) * stride + vectordim);
    for (size_t k = 0; k < storage.size(); ++k) storage[k] = mark(k);
    record = {{type, vectordim, count, stride, storage.data()}, sizex, sizey, sizez};
  }
  // Marks run from 1 to 97, so they fit even int8 and can never be mistaken for a cleared scalar.
  static T mark(size_t k) { return T(k % 97 + 1); }
  // x varies fastest, then y, then z, and the result counts scalars, not bytes. For sizes 5 by 4
  // at stride 5, (1, 0, 1) gives ((1 * 4 + 0) * 5 + 1) * 5 = 105.
  size_t at(uint32_t x, uint32_t y, uint32_t z) const {
    return ((size_t(z) * record.sizey + y) * record.sizex + x) * record.array.stride;
  }
  regionplace place(uint32_t x, uint32_t y, uint32_t z) const { return {&record, x, y, z}; }
};

// The far side of the box is excluded. The sums are made in 32 bits, so this suits only the small
// boxes it is given here.
bool inbox(uint32_t x, uint32_t y, uint32_t z, const regionplace& p, const regionsize& s) {
  return x >= p.x && x < p.x + s.w && y >= p.y && y < p.y + s.h && z >= p.z && z < p.z + s.d;
}

TEST(RegionDescriptor, FillsTheWordsOfABoxInsideAVolume) {
  testvolume<float> ret(type_float, 4, 4, 8, 8, 4);
  testvolume<float> arg0(type_float, 4, 5, 5, 4, 3);
  regiondesc<2> desc;
  scalararray placed[2];
  // The place of ret comes first and the input second, and desc.stride, desc.skip and placed are
  // filled in that same order.
  ASSERT_TRUE(fillregion(desc, placed, {ret.place(2, 3, 1), arg0.place(1, 0, 1)}, {4, 3, 2}));
  EXPECT_EQ(desc.stride[retstride], 4u);
  EXPECT_EQ(desc.stride[arg0stride], 5u);
  // Skips are in bytes and are measured from where the walk already stands. A row of 4 vectors
  // covers 64 bytes and the row skip adds 64, reaching the next row of the volume at 128. After 3
  // such rows the slice skip adds 5 * 128 = 640, which completes the 8 rows of a slice.
  EXPECT_EQ(desc.skip[retstride].rowskip, (8u - 4) * 4 * 4);
  EXPECT_EQ(desc.skip[retstride].sliceskip, (8u - 3) * 8 * 4 * 4);
  EXPECT_EQ(desc.skip[arg0stride].rowskip, (5u - 4) * 5 * 4);
  EXPECT_EQ(desc.skip[arg0stride].sliceskip, (4u - 3) * 5 * 5 * 4);
  EXPECT_EQ(desc.rowsperslice, 3u);
  EXPECT_EQ(desc.vectordim, 4u);
  // Rows are counted over the whole box, 3 per slice times 2 slices, so one counter carries the
  // walk to its end.
  EXPECT_EQ(desc.rows, 6u);
  EXPECT_EQ(desc.vectorsperrow, 4u);
  EXPECT_EQ(placed[0].data, ret.storage.data() + ret.at(2, 3, 1));
  EXPECT_EQ(placed[1].data, arg0.storage.data() + arg0.at(1, 0, 1));
  // Only data moves to the box; stride and count still describe the whole input volume of 60
  // vectors.
  EXPECT_EQ(placed[1].stride, 5u);
  EXPECT_EQ(placed[1].count, 5u * 4 * 3);
}

TEST(RegionDescriptor, WholeVolumeHasNoSkips) {
  testvolume<uint16_t> ret(type_uint16, 2, 2, 5, 4, 3);
  regiondesc<1> desc;
  scalararray placed[1];
  ASSERT_TRUE(fillregion(desc, placed, {ret.place(0, 0, 0)}, {5, 4, 3}));
  // Each row ends where the next begins, and so does each slice, so a walk with zero skips passes
  // through the volume without a gap.
  EXPECT_EQ(desc.skip[retstride].rowskip, 0u);
  EXPECT_EQ(desc.skip[retstride].sliceskip, 0u);
  EXPECT_EQ(desc.rows, 12u);
}

// Every vector of the box, and no other, becomes zero; the descriptor is
// consumed.
TEST(RegionClear, ZeroesTheBoxAndNothingAroundIt) {
  testvolume<float> volume(type_float, 4, 4, 8, 8, 4);
  const regionplace box = volume.place(2, 3, 1);
  const regionsize size = {4, 3, 2};
  regiondesc<1> desc;
  scalararray placed[1];
  ASSERT_TRUE(fillregion(desc, placed, {box}, size));
  EXPECT_EQ(clear3dtable[type_float](op_clear, &desc, &placed[0]), 0u);
  // The walk counts rows down in the descriptor itself, so a descriptor has to be filled again
  // before it can serve another call.
  EXPECT_EQ(desc.rows, 0u);
  size_t zeroed = 0;
  for (uint32_t z = 0; z < 4; ++z)
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          const size_t k = volume.at(x, y, z) + c;
          const float expected = inbox(x, y, z, box, size) ? 0.0f : volume.mark(k);
          EXPECT_EQ(volume.storage[k], expected) << x << " " << y << " " << z;
          // No mark is 0, so this counts exactly the scalars that were cleared. The total must be
          // 4 * 3 * 2 = 24 vectors of four components, which also confirms that inbox chose a box
          // of the right size.
          zeroed += volume.storage[k] == 0.0f;
        }
  EXPECT_EQ(zeroed, 24u * 4);
}

// Rows 5 in slices of 2: a first slice of one row, then two whole slices;
// the slice skip follows rows 1, 3 and 5.
TEST(RegionClear, PartialFirstSlice) {
  std::vector<uint8_t> bytes(40, 0xFF);
  const scalararray ret = {type_uint8, 1, 40, 1, bytes.data()};
  // The fields are stride, the row and slice skips, rows per slice, vectordim, rows and vectors
  // per row. Five rows in slices of two leave 5 % 2 = 1 row for the first slice.
  regiondesc<1> desc = {{1}, {{1, 10}}, 2, 1, 5, 1};
  EXPECT_EQ(clear3dtable[type_uint8](op_clear, &desc, &ret), 0u);
  EXPECT_EQ(desc.rows, 0u);
  std::vector<uint8_t> expected(40, 0xFF);
  // Each one-byte row is followed by a row skip of 1, and rows 1, 3 and 5 also by the slice skip
  // of 10. That gives 0, then 0 + 1 + 1 + 10 = 12, 12 + 1 + 1 = 14, 14 + 12 = 26 and 26 + 2 = 28.
  for (size_t k : {0, 12, 14, 26, 28}) expected[k] = 0;
  EXPECT_EQ(bytes, expected);
}

// A strided volume gets the same zeros in the selected components as a
// compact one, and keeps the scalars between its vectors.
TEST(RegionClear, StridedVolumeKeepsTheGaps) {
  // Stride 3 equals the vectordim and leaves no gaps; 4 and 6 leave one and three scalars after
  // each vector.
  for (uint32_t stride : {3u, 4u, 6u}) {
    testvolume<uint16_t> volume(type_uint16, 3, stride, 5, 4, 3);
    const regionplace box = volume.place(1, 1, 1);
    const regionsize size = {3, 2, 2};
    EXPECT_EQ(clearregion(box, size), 0u);
    for (uint32_t z = 0; z < 3; ++z)
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
          for (uint32_t c = 0; c < stride && volume.at(x, y, z) + c < volume.storage.size(); ++c) {
            // The inner loop covers the gap scalars as well as the components. Its second bound is
            // needed because the storage ends with the last vector's components and holds no gap
            // after them.
            const size_t k = volume.at(x, y, z) + c;
            const bool cleared = c < 3 && inbox(x, y, z, box, size);
            EXPECT_EQ(volume.storage[k], cleared ? 0 : volume.mark(k))
                << "stride " << stride << " at " << x << " " << y << " " << z << " " << c;
          }
  }
}

// Boxes of one size in volumes of different sizes: the bytes arrive
// unchanged and the rest of the larger volume stays as it was.
TEST(RegionCopy, BetweenVolumesOfDifferentSizes) {
  for (uint32_t vectordim : {1u, 2u, 4u}) {
    testvolume<uint8_t> small(type_uint8, vectordim, vectordim, 3, 2, 2);
    // The largest small volume has 48 scalars, so the values stay within 200 to 247. They fit
    // uint8 and lie above every mark, so copied and untouched scalars cannot be confused.
    for (size_t k = 0; k < small.storage.size(); ++k) small.storage[k] = uint8_t(200 + k);
    testvolume<uint8_t> large(type_uint8, vectordim, vectordim, 7, 5, 3);
    const regionplace box = large.place(2, 1, 1);
    const regionsize size = {3, 2, 2};
    EXPECT_EQ(copyregion(box, small.place(0, 0, 0), size), 0u);
    for (uint32_t z = 0; z < 3; ++z)
      for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
          for (uint32_t c = 0; c < vectordim; ++c) {
            const size_t k = large.at(x, y, z) + c;
            const uint8_t expected = inbox(x, y, z, box, size)
                                         ? small.storage[small.at(x - 2, y - 1, z - 1) + c]
                                         : large.mark(k);
            EXPECT_EQ(large.storage[k], expected) << vectordim << ": " << x << " " << y << " " << z;
          }
  }
}

TEST(RegionCopy, IntoAStridedVolume) {
  testvolume<int32_t> from(type_int32, 3, 3, 2, 2, 2);
  testvolume<int32_t> to(type_int32, 3, 5, 4, 3, 2);
  EXPECT_EQ(copyregion(to.place(1, 1, 0), from.place(0, 0, 0), {2, 2, 2}), 0u);
  for (uint32_t z = 0; z < 2; ++z)
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 2; ++x) {
        // The box is placed one vector right and one row down in the target, so each input
        // position maps to (x + 1, y + 1, z).
        const size_t k = to.at(x + 1, y + 1, z);
        for (uint32_t c = 0; c < 3; ++c)
          EXPECT_EQ(to.storage[k + c], from.storage[from.at(x, y, z) + c]);
        // The box stops short of the volume's last column, so both gap scalars after each copied
        // vector exist in the storage and can be checked.
        EXPECT_EQ(to.storage[k + 3], to.mark(k + 3));
        EXPECT_EQ(to.storage[k + 4], to.mark(k + 4));
      }
}

// An input of one component is broadcast into every component of ret.
TEST(RegionCopy, BroadcastsAOneComponentInput) {
  testvolume<float> ret(type_float, 3, 3, 4, 4, 2);
  // Input vectors are one scalar apart while ret's are three, so each scalar read must be written
  // three times before the input moves on.
  testvolume<float> arg0(type_float, 1, 1, 2, 2, 2);
  EXPECT_EQ(copyregion(ret.place(1, 2, 0), arg0.place(0, 0, 0), {2, 2, 2}), 0u);
  for (uint32_t z = 0; z < 2; ++z)
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 2; ++x)
        for (uint32_t c = 0; c < 3; ++c)
          EXPECT_EQ(ret.storage[ret.at(x + 1, y + 2, z) + c], arg0.storage[arg0.at(x, y, z)]);
  // The two checks look at the vector just left of the box's first one and at the vector just
  // right of its last one, taking its last component, where an overrun would land first.
  EXPECT_EQ(ret.storage[ret.at(0, 2, 0)], ret.mark(ret.at(0, 2, 0)));
  EXPECT_EQ(ret.storage[ret.at(3, 3, 1) + 2], ret.mark(ret.at(3, 3, 1) + 2));
}

// A constant (stride 0, one vector of storage) fills the whole box.
TEST(RegionCopy, ConstantFillsTheBox) {
  for (uint32_t vectordim : {1u, 2u}) {
    testvolume<int16_t> ret(type_int16, vectordim, vectordim, 4, 3, 2);
    std::vector<int16_t> one = {-7};
    // The volume claims 3 by 2 by 2 vectors over a count of 1. With stride 0 every position falls
    // on the same scalar, so the box fits although the storage holds one vector.
    const scalararray3d constant = {{type_int16, 1, 1, 0, one.data()}, 3, 2, 2};
    const regionplace box = ret.place(1, 1, 0);
    const regionsize size = {3, 2, 2};
    EXPECT_EQ(copyregion(box, {&constant, 0, 0, 0}, size), 0u);
    for (uint32_t z = 0; z < 2; ++z)
      for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
          for (uint32_t c = 0; c < vectordim; ++c) {
            const size_t k = ret.at(x, y, z) + c;
            // Marks are positive, so -7 can only have come from the constant. With vectordim 2 the
            // same scalar is also spread over both components.
            EXPECT_EQ(ret.storage[k], inbox(x, y, z, box, size) ? -7 : ret.mark(k)) << vectordim;
          }
  }
}

// Rows as blocks, vector by vector and broadcast, over volumes whose
// storage is not aligned for their type.
TEST(RegionKernels, UnalignedStorageWalksAsAligned) {
  struct layout {
    uint32_t vectordim, retstride, arg0vectordim, arg0stride;
    bool clear;
  };
  for (uint32_t type : {type_float, type_int16, type_uint32}) {
    // Equal strides of 3 let rows move as blocks, a ret stride of 4 forces single vectors, and an
    // input vectordim of 1 asks for a broadcast. The last two layouts clear with and without gaps.
    for (const layout& l : {layout{3, 3, 3, 3, false}, layout{3, 4, 3, 3, false}, layout{2, 2, 1, 1, false},
                            layout{3, 4, 0, 0, true}, layout{2, 2, 0, 0, true}}) {
      const scalararray ret = {type, l.vectordim, 4 * 3 * 2, l.retstride, nullptr};
      // A clear has no input, so its record gets a count of 0. The other counts match the volumes
      // built in the lambda, 4 * 3 * 2 and 3 * 2 * 2.
      const scalararray arg0 = {type, l.arg0vectordim, l.clear ? 0u : 3 * 2 * 2, l.arg0stride, nullptr};
      expectmisalignedasaligned(
          ret, arg0,
          [&l](const scalararray& r, const scalararray& a) {
            // The volumes are rebuilt around the records passed in, because those carry the
            // storage to be walked. box keeps the address of retvolume, so both must stay alive
            // until the call returns.
            const scalararray3d retvolume = {r, 4, 3, 2}, arg0volume = {a, 3, 2, 2};
            const regionplace box = {&retvolume, 1, 1, 0};
            ASSERT_EQ(l.clear ? clearregion(box, {2, 2, 2}) : copyregion(box, {&arg0volume, 0, 0, 0}, {2, 2, 2}),
                      0u);
          },
          "type " + std::to_string(type) + " vectordim " + std::to_string(l.vectordim) + " stride " +
              std::to_string(l.retstride) + (l.clear ? " clear" : " copy"));
    }
  }
}

// Each member answers only its own operation, leaving everything as it was.
TEST(RegionKernels, ForeignOperationCodes) {
  std::vector<uint32_t> storage(16, 5);
  const scalararray ret = {type_uint32, 4, 4, 4, storage.data()};
  const scalararray arg0 = {type_uint32, 4, 4, 4, storage.data()};
  for (uint32_t type = 0; type < 7; ++type) {
    for (uint32_t op : {1u, 2u, 12u, 15u, 16u, 0xFFFFFFFFu}) {
      regiondesc<1> desc = {{4}, {{0, 0}}, 2, 4, 4, 1};
      const regiondesc<1> before = desc;
      EXPECT_EQ(clear3dtable[type](op, &desc, &ret), 1u) << type << " " << op;
      // The descriptor is compared as well as the storage, since a walk that wrote nothing visible
      // would still have counted its rows down.
      EXPECT_EQ(std::memcmp(&desc, &before, sizeof desc), 0);
    }
    for (uint32_t op : {0u, 2u, 12u, 0xFFFFFFFFu}) {
      // One component asks for a broadcast and four for a plain copy, so the operation must be
      // refused whichever of the two would apply.
      for (uint32_t arg0dim : {1u, 4u}) {
        scalararray input = arg0;
        input.vectordim = arg0dim;
        regiondesc<2> desc = {{4, 4}, {{0, 0}, {0, 0}}, 2, 4, 4, 1};
        const regiondesc<2> before = desc;
        EXPECT_EQ(copy3dtable[type](op, &desc, &ret, &input), 1u) << type << " " << op;
        // This is the check that exposes a copy carried out by mistake: input and output are the
        // same storage full of fives, so copying would leave it looking unchanged.
        EXPECT_EQ(std::memcmp(&desc, &before, sizeof desc), 0);
      }
    }
  }
  EXPECT_EQ(storage, std::vector<uint32_t>(16, 5));
}

// No rows, no rows per slice or no vectors per row: nothing is written.
TEST(RegionKernels, EmptyRegionsWriteNothing) {
  struct shape {
    uint32_t rowsperslice, rows, vectorsperrow;
  };
  std::vector<float> storage(32, 3.0f), from(32, 8.0f);
  const scalararray ret = {type_float, 2, 16, 2, storage.data()};
  const scalararray arg0 = {type_float, 2, 16, 2, from.data()};
  // Each shape zeroes one factor of the region. The second still has 4 rows but slices of 0 rows,
  // for which the remainder rows % rowsperslice is undefined.
  for (const shape& s : {shape{2, 0, 4}, shape{0, 4, 4}, shape{2, 4, 0}}) {
    regiondesc<1> clear = {{2}, {{0, 0}}, s.rowsperslice, 2, s.rows, s.vectorsperrow};
    EXPECT_EQ(clear3dtable[type_float](op_clear, &clear, &ret), 0u);
    // Rows must end at 0 even where rows were given and nothing could be written, so an empty
    // region leaves its descriptor used up just like a full walk.
    EXPECT_EQ(clear.rows, 0u);
    regiondesc<2> copy = {{2, 2}, {{0, 0}, {0, 0}}, s.rowsperslice, 2, s.rows, s.vectorsperrow};
    EXPECT_EQ(copy3dtable[type_float](op_copy, &copy, &ret, &arg0), 0u);
    EXPECT_EQ(copy.rows, 0u);
    EXPECT_EQ(storage, std::vector<float>(32, 3.0f));
  }
}

// The skips are added to the walk one after the other: their sum may pass
// 32 bits (a slice of a volume over more than 4 GiB), and walking on from
// the wrapped sum would write inside the volume but outside the box.
TEST(RegionKernels, RowAndSliceSkipsTogetherPast32Bits) {
  if (!has64bitaddresses) GTEST_SKIP() << "a volume of more than 4 GiB needs 64-bit addresses";
  const reservedbytes mapping((uint64_t(1) << 32) + 4096);
  if (!mapping.base) GTEST_SKIP() << "no room for a 4 GiB mapping";
  uint8_t* volume = mapping.bytes();
  // The first row ends at byte 1, and two skips of 2^31 bring the walk to 2^32 + 1. Added together
  // in 32 bits the skips would make 0, and the second row would be written at byte 1 instead. That
  // is why byte 1 is set to 0xFF and checked.
  const uint64_t second = (uint64_t(1) << 32) + 1;  // one row, then both skips
  volume[0] = volume[1] = volume[second] = 0xFF;
  // The count of 0 does not stop the walk: how much is cleared comes from the descriptor alone,
  // here two rows of one vector in slices of one row.
  const scalararray ret = {type_uint8, 1, 0, 1, volume};
  regiondesc<1> desc = {{1}, {{0x80000000u, 0x80000000u}}, 1, 1, 2, 1};
  EXPECT_EQ(clear3dtable[type_uint8](op_clear, &desc, &ret), 0u);
  const uint8_t result[3] = {volume[0], volume[1], volume[second]};
  EXPECT_EQ(result[0], 0);
  EXPECT_EQ(result[1], 0xFF);
  EXPECT_EQ(result[2], 0);
}

// A vectordim above 4 is done as whole-row blocks when the strides allow;
// vector by vector it is reported once per row and the row is left alone.
TEST(RegionKernels, VectordimAboveFour) {
  std::vector<uint16_t> storage(40, 9);
  const scalararray ret = {type_uint16, 5, 6, 5, storage.data()};
  {
    reportcapture capture;
    // The row skip of 20 bytes is 10 scalars of uint16_t. The first row covers scalars 0 to 4, and
    // the second starts at 5 + 10 = 15.
    regiondesc<1> desc = {{5}, {{20, 0}}, 2, 5, 2, 1};  // rows of one vector, 10 scalars apart
    EXPECT_EQ(clear3dtable[type_uint16](op_clear, &desc, &ret), 0u);
    EXPECT_TRUE(capture.reports().empty());
    for (size_t k = 0; k < 40; ++k)
      EXPECT_EQ(storage[k], (k < 5 || (k >= 15 && k < 20)) ? 0 : 9) << k;
  }
  std::fill(storage.begin(), storage.end(), 9);
  const std::vector<uint16_t> untouched = storage;
  std::vector<uint16_t> from(40, 1);
  const scalararray full = {type_uint16, 5, 6, 6, from.data()};
  // One component per vector asks for a broadcast, which cannot be done by copying whole rows even
  // where ret itself has no gaps.
  const scalararray single = {type_uint16, 1, 6, 6, from.data()};
  struct reported {
    uint32_t retstride;
    const scalararray* arg0;
    int line;
  };
  // The three cases are a clear with gaps, a copy with gaps and a broadcast into a compact ret.
  // The record ret keeps stride 5 throughout; the stride in the descriptor is what decides how the
  // row is walked.
  for (const reported& r : {reported{6, nullptr, 960}, reported{6, &full, 1018},
                            reported{5, &single, 993}}) {
    reportcapture capture;
    if (r.arg0) {
      regiondesc<2> desc = {{r.retstride, 6}, {{0, 0}, {0, 0}}, 2, 5, 3, 2};
      EXPECT_EQ(copy3dtable[type_uint16](op_copy, &desc, &ret, r.arg0), 0u);
      EXPECT_EQ(desc.rows, 0u);
    } else {
      regiondesc<1> desc = {{r.retstride}, {{0, 0}}, 2, 5, 3, 2};
      EXPECT_EQ(clear3dtable[type_uint16](op_clear, &desc, &ret), 0u);
      EXPECT_EQ(desc.rows, 0u);
    }
    // There are three rows of two vectors, so three reports mean one for each row; reporting each
    // vector would give six.
    EXPECT_EQ(capture.reports(), std::vector<std::string>(3, reportline(r.line, nevergethere))) << r.line;
    EXPECT_EQ(storage, untouched) << r.line;
  }
}

// The dispatcher refuses, writing nothing, every box it cannot walk inside
// the records' storage.
TEST(RegionDispatch, RefusesBoxesOutsideTheVolumeOrItsStorage) {
  testvolume<float> ret(type_float, 3, 3, 4, 3, 2);
  testvolume<float> input(type_float, 3, 3, 4, 3, 2);
  testvolume<float> pair(type_float, 2, 2, 4, 3, 2);
  testvolume<int32_t> other(type_int32, 3, 3, 4, 3, 2);
  scalararray3d short_ = ret.record;
  // The count drops from 24 vectors to 23 while the sizes still describe 24, so only a check
  // against the count can refuse the full box.
  short_.array.count -= 1;  // storage one vector short of the volume
  scalararray3d badtype = ret.record;
  badtype.array.type = 7;
  // The box of one vector fits the count of 1, so storage is not the reason for refusal. The row
  // skip would be (2^31 - 1) * 16 bytes, far more than a 32-bit field can hold.
  scalararray3d huge = {{type_float, 4, 1, 4, ret.storage.data()}, 0x80000000u, 1, 1};
  // Vectors 2^31 + 1 floats apart: the last slice's vector lies 2^64 - 4
  // bytes past data, which wraps to the float before it.
  scalararray3d wrapping = {{type_float, 1, 0x80000000u, 0x80000001u, ret.storage.data() + 1}, 1, 1, 0x80000000u};
  // The offset is (2^31 - 1) * (2^31 + 1) = 2^62 - 1 floats, or 2^64 - 4 bytes. data starts one
  // float into the storage, so a wrapped address would land on storage[0], inside the vector: ret
  // would show the write, while a wrapped read would pass unnoticed except for the return value.
  scalararray3d wrappinginput = wrapping;
  wrappinginput.array.data = input.storage.data() + 1;
  const std::vector<float> before = ret.storage;

  struct refusal {
    const char* what;
    regionplace ret;
    regionplace arg0;  // volume null: a clear
    regionsize size;
  };
  // An origin of 0xFFFFFFFF with width 2 wraps to 1 when added in 32 bits, which looks inside a
  // size of 4. The bounds check therefore cannot rest on that sum.
  const refusal refusals[] = {
      {"past sizex", ret.place(1, 0, 0), {}, {4, 1, 1}},
      {"past sizey", ret.place(0, 1, 0), {}, {1, 3, 1}},
      {"past sizez", ret.place(0, 0, 2), {}, {1, 1, 1}},
      {"origin past the far side", {&ret.record, 0xFFFFFFFFu, 0, 0}, {}, {2, 1, 1}},
      {"storage short of the box", {&short_, 0, 0, 0}, {}, {4, 3, 2}},
      {"not a scalar type", {&badtype, 0, 0, 0}, {}, {1, 1, 1}},
      {"skips beyond 32 bits", {&huge, 0, 0, 0}, {}, {1, 1, 1}},
      {"input past its volume", ret.place(0, 0, 0), input.place(1, 1, 1), {4, 2, 1}},
      {"input of another type", ret.place(0, 0, 0), other.place(0, 0, 0), {2, 2, 2}},
      {"input of fewer components", ret.place(0, 0, 0), pair.place(0, 0, 0), {2, 2, 2}},
      {"storage past the address space", {&wrapping, 0, 0, 0x7FFFFFFFu}, {}, {1, 1, 1}},
      {"input storage past the address space", ret.place(0, 0, 0), {&wrappinginput, 0, 0, 0x7FFFFFFFu}, {1, 1, 1}},
  };
  for (const refusal& r : refusals) {
    const uint32_t result =
        r.arg0.volume ? copyregion(r.ret, r.arg0, r.size) : clearregion(r.ret, r.size);
    EXPECT_EQ(result, 1u) << r.what;
    // Compared after each refusal against the state before the first, so a stray write is reported
    // under the case that made it.
    EXPECT_EQ(ret.storage, before) << r.what;
  }
}

TEST(RegionDispatch, EmptyBoxAtTheFarSideIsInside) {
  testvolume<uint8_t> volume(type_uint8, 1, 1, 4, 3, 2);
  const std::vector<uint8_t> before = volume.storage;
  // Each size has one zero extent, and the origin is pushed to the far side to match. A width of 0
  // puts x at 4, equal to sizex, which no box with vectors could use; here it must be accepted
  // with 0 and write nothing.
  for (const regionsize size : {regionsize{0, 3, 2}, regionsize{4, 0, 2}, regionsize{4, 3, 0}})
    EXPECT_EQ(clearregion(volume.place(4 - size.w, 3 - size.h, 2 - size.d), size), 0u);
  EXPECT_EQ(volume.storage, before);
}

}  // namespace

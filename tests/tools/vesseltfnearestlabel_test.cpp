#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "vesseltffixtures.h"
#include "vesseltf/keypoint.h"

namespace {

uint32_t nearest(hostvolume& volume, float x, float y, float z) {
  const keypointcontext context{{}, &volume.record, {1, 1, 1}};
  const float p[3] = {x, y, z};
  return nearestlabel(p, context);
}

struct labelled {
  uint32_t x, y, z;
  unsigned char label;
};

TEST(NearestLabel, NearestVoxelAndTiesInScanOrder) {
  struct row {
    const char* what;
    std::vector<labelled> labels;
    float point[3];
    uint32_t expected;
  };
  const row rows[] = {
      {"labelled centre", {{4, 4, 4, 3}, {4, 4, 5, 9}}, {4.9f, 4.2f, 4.7f}, 3},
      {"nearer wins over earlier", {{4, 4, 1, 7}, {5, 4, 4, 8}}, {4, 4, 4}, 8},
      {"tie: lower z first", {{4, 4, 6, 8}, {4, 4, 2, 7}}, {4, 4, 4}, 7},
      {"tie: lower y first", {{2, 4, 4, 6}, {4, 2, 4, 5}}, {4, 4, 4}, 5},
      {"tie: lower x first", {{6, 4, 4, 6}, {2, 4, 4, 4}}, {4, 4, 4}, 4},
      {"-4 lies in the first box, +4 does not", {{8, 4, 4, 2}, {0, 4, 4, 1}}, {4, 4, 4}, 1},
      {"second round", {{4, 4, 13, 9}}, {4, 4, 4}, 9},
      {"nothing labelled", {}, {4, 4, 4}, 0},
      {"point outside the volume", {{8, 8, 8, 5}}, {20, 20, 20}, 5},
      {"negative point", {{0, 0, 0, 5}}, {-3.5f, -1, -7}, 5},
  };
  for (const row& r : rows) {
    hostvolume volume(9, 9, 16);
    for (const labelled& l : r.labels) volume.at(l.x, l.y, l.z) = l.label;
    EXPECT_EQ(nearest(volume, r.point[0], r.point[1], r.point[2]), r.expected) << r.what;
  }
}

// The box of a round holds c - R to c + R - 1, and the next round skips
// what lies within R: a voxel at exactly +R along one axis is never taken,
// the one at -R is.
TEST(NearestLabel, StrictTestsOfTheRounds) {
  struct row {
    uint32_t sizex;
    uint32_t labelx;
    float pointx;
    uint32_t expected;
  };
  const row rows[] = {
      {20, 6, 10, 1},    // -4: first round
      {20, 14, 10, 0},   // +4: outside the first box, within the second's skip
      {20, 15, 10, 1},   // +5: second round
      {40, 2, 10, 1},    // -8: second round
      {40, 18, 10, 0},   // +8: outside the second box, within the third's skip
      {5000, 4095, 0, 1},  // 4095^2 is below 0xFFFFFF
      {5000, 4096, 0, 0},  // 4096^2 is not
  };
  for (const row& r : rows) {
    hostvolume volume(r.sizex, 1, 1);
    volume.at(r.labelx, 0, 0) = 1;
    EXPECT_EQ(nearest(volume, r.pointx, 0, 0), r.expected) << r.sizex << " " << r.labelx;
  }
}

TEST(NearestLabel, PointsThatAreNotNumbersEndTheSearch) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  hostvolume volume(6, 6, 6);
  volume.at(5, 5, 5) = 3;
  for (float v : {nan, inf, -inf, 3e9f, -3e9f}) {
    EXPECT_EQ(nearest(volume, v, v, v), 0u) << v;
    // One wild coordinate: the box stays at the low border of that axis.
    EXPECT_EQ(nearest(volume, 5, 5, v), 0u) << v;
  }
  EXPECT_EQ(nearest(volume, 5, 5, 1e9f), 0u);
}

// Sizes that promise more voxels than the array holds: the voxels past
// `count`, or past the storage, have no label, at the centre as in a box.
TEST(NearestLabel, VoxelsBeyondTheArrayAreUnlabelled) {
  hostvolume volume(4, 1, 1, {0, 0, 5, 5});
  volume.record.array.count = 2;
  EXPECT_EQ(nearest(volume, 3, 0, 0), 0u);
  volume.record.array.count = 3;
  EXPECT_EQ(nearest(volume, 3, 0, 0), 5u);

  // Stride 0: the storage is one voxel, whatever `count` says.
  hostarray one(type_uint8, 1, 4, 0, 1);
  one.storage[0] = 7;
  scalararray3d strideless = {one.record, 4, 1, 1};
  const keypointcontext context{{}, &strideless, {1, 1, 1}};
  const float p[3] = {3, 0, 0};
  EXPECT_EQ(nearestlabel(p, context), 7u);
}

// The search as the algorithm states it: the voxels of each round's box in
// z, y, x order, the first strictly nearest labelled one beyond the
// previous round's radius.
// labelof(index) gives the label of the voxel of that index, 0 where it
// has none.
template <typename labelfunction>
uint32_t plainsearch(const scalararray3d& record, labelfunction labelof, const float p[3]) {
  const int64_t size[3] = {record.sizex, record.sizey, record.sizez};
  const int64_t c[3] = {int64_t(p[0]), int64_t(p[1]), int64_t(p[2])};
  const auto label = [&](int64_t x, int64_t y, int64_t z) -> uint32_t {
    return labelof((z * size[1] + y) * size[0] + x);
  };
  // The centre's index is formed in 32 bits, as vectorptr3d forms it.
  const uint32_t centre = (uint32_t(c[2]) * uint32_t(size[1]) + uint32_t(c[1])) * uint32_t(size[0]) + uint32_t(c[0]);
  if (const uint32_t own = labelof(centre)) return own;
  for (int64_t r = 4, previous = 0;; previous = r, r *= 2) {
    int64_t lo[3], hi[3];
    bool whole = true;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::max<int64_t>(c[a] - r, 0);
      hi[a] = std::min<int64_t>(lo[a] + 2 * r, size[a]);
      whole = whole && lo[a] == 0 && hi[a] == size[a];
    }
    int64_t best = 0xFFFFFF;
    uint32_t found = 0;
    for (int64_t z = lo[2]; z < hi[2]; ++z)
      for (int64_t y = lo[1]; y < hi[1]; ++y)
        for (int64_t x = lo[0]; x < hi[0]; ++x) {
          const int64_t d2 = (c[2] - z) * (c[2] - z) + (c[1] - y) * (c[1] - y) + (c[0] - x) * (c[0] - x);
          if (d2 > previous * previous && d2 < best && label(x, y, z)) {
            best = d2;
            found = label(x, y, z);
          }
        }
    if (found || whole) return found;
  }
}
uint32_t plainsearch(const hostvolume& volume, uint32_t count, const float p[3]) {
  return plainsearch(volume.record, [&](int64_t index) -> uint32_t {
    return index < count ? volume.voxels[size_t(index)] : 0;
  }, p);
}

// Volumes of a few labelled voxels, sizes off the block grid, some with
// fewer voxels than their sizes promise, and many points searched through
// one context (whose later searches skip the empty blocks) and each
// through its own: the plain search's labels, ties in scan order included.
TEST(NearestLabel, SkippingEmptyBlocksGivesThePlainSearchsLabel) {
  std::mt19937 rng(99);
  const uint32_t sizes[][3] = {{37, 29, 45}, {64, 64, 64}, {8, 70, 9}, {100, 3, 41}, {17, 17, 17}};
  for (const auto& size : sizes)
    for (int labels : {1, 2, 5, 40})
      for (bool cut : {false, true}) {
        hostvolume volume(size[0], size[1], size[2]);
        const uint32_t voxels = size[0] * size[1] * size[2];
        // Labels in a few clusters, so that equal distances come up.
        for (int k = 0; k < labels; ++k) {
          const uint32_t x = rng() % size[0], y = rng() % size[1], z = rng() % size[2];
          volume.at(x, y, z) = uint8_t(1 + k % 9);
          if (k % 3 == 0 && x + 2 < size[0]) volume.at(x + 2, y, z) = uint8_t(2 + k % 7);
        }
        const uint32_t count = cut ? voxels - voxels / 3 : voxels;
        volume.record.array.count = count;
        const keypointcontext shared{{}, &volume.record, {1, 1, 1}};
        for (int k = 0; k < 300; ++k) {
          const float p[3] = {float(rng() % (size[0] + 6)) - 3 + 0.5f * float(k % 2),
                              float(rng() % (size[1] + 6)) - 3, float(rng() % (size[2] + 6)) - 3};
          const uint32_t expected = plainsearch(volume, count, p);
          const keypointcontext own{{}, &volume.record, {1, 1, 1}};
          ASSERT_EQ(nearestlabel(p, shared), expected)
              << size[0] << "x" << size[1] << "x" << size[2] << " labels " << labels << " cut " << cut
              << " at " << p[0] << "," << p[1] << "," << p[2];
          ASSERT_EQ(nearestlabel(p, own), expected);
        }
        EXPECT_TRUE(shared.blocks.tried);
      }
}

// Voxels of one to three bytes (the first one holds the label), strides
// below the voxel size, and storage of exactly the bytes the record
// describes, ending at odd places: the marking pass over the whole volume
// reads no byte past the storage, and the labels are the plain search's.
TEST(NearestLabel, WideVoxelsAndStorageEndingAtItsCount) {
  std::mt19937 rng(31);
  struct row {
    uint32_t size[3];
    uint32_t vectordim, stride;
    uint32_t missing;  // voxels short of the sizes
  };
  const row rows[] = {{{37, 29, 21}, 1, 1, 0},  {{37, 29, 21}, 1, 1, 1},  {{64, 16, 9}, 1, 1, 77},
                      {{33, 20, 17}, 2, 2, 0},  {{33, 20, 17}, 2, 2, 5},  {{40, 8, 30}, 3, 3, 3},
                      {{41, 19, 13}, 3, 1, 0},  {{41, 19, 13}, 2, 1, 11}, {{100, 3, 41}, 1, 1, 4099},
                      {{17, 70, 9}, 2, 0, 0}};
  for (const row& r : rows) {
    const uint32_t count = r.size[0] * r.size[1] * r.size[2] - r.missing;
    const size_t bytes = std::min(size_t(count) * r.vectordim, size_t(count - 1) * r.stride + r.vectordim);
    hostarray array(type_uint8, r.vectordim, count, r.stride, bytes);
    std::fill(array.storage.begin(), array.storage.end(), 0);
    // Labels only in the first byte of a voxel; the others are not labels.
    for (size_t k = 0; k < bytes; ++k)
      if (k % r.vectordim != 0) array.storage[k] = 0xEE;
    for (int k = 0; k < 12; ++k) array.storage[(rng() % (bytes / r.vectordim)) * r.vectordim] = uint8_t(1 + k % 5);
    array.storage[(bytes - 1) / r.vectordim * r.vectordim] = 9;  // the last voxel that has a byte
    const scalararray3d record = {array.record, r.size[0], r.size[1], r.size[2]};
    const auto labelof = [&](int64_t index) -> uint32_t {
      const uint64_t at = uint64_t(index) * r.vectordim;
      return index < int64_t(count) && at < bytes ? array.storage[at] : 0;
    };
    const keypointcontext shared{{}, &record, {1, 1, 1}};
    for (int k = 0; k < 200; ++k) {
      const float p[3] = {float(rng() % (r.size[0] + 8)) - 4, float(rng() % (r.size[1] + 8)) - 4,
                          float(rng() % (r.size[2] + 8)) - 4};
      ASSERT_EQ(nearestlabel(p, shared), plainsearch(record, labelof, p))
          << r.size[0] << "x" << r.size[1] << "x" << r.size[2] << " vectordim " << r.vectordim << " stride "
          << r.stride << " missing " << r.missing << " at " << p[0] << "," << p[1] << "," << p[2];
    }
    // Stride 0 leaves one voxel with a byte: no box is large enough to
    // need the blocks.
    if (r.stride != 0) {
      EXPECT_TRUE(shared.blocks.tried) << r.size[0] << " stride " << r.stride;
    }
  }
}

// Sizes that promise more voxels than 32-bit indices reach: in a box a
// voxel's index is taken whole, and the search ends soon.
TEST(NearestLabel, SizesBeyondThirtyTwoBitIndices) {
  // Voxel (1, 65536, 0) of rows of 65536 voxels has the index 2^32 + 1,
  // which is not voxel 1.
  hostvolume volume(4, 1, 1, {0, 7, 0, 0});
  volume.record.sizex = 1u << 16;
  volume.record.sizey = 1u << 17;
  EXPECT_EQ(nearest(volume, 2, 65536, 0), 0u);
  EXPECT_EQ(nearest(volume, 2, 0, 0), 7u);

  hostvolume vast(4, 1, 1, {0, 0, 0, 0});
  vast.record.sizex = vast.record.sizey = vast.record.sizez = UINT32_MAX;
  EXPECT_EQ(nearest(vast, 3000, 3000, 3000), 0u);
  vast.at(3, 0, 0) = 4;
  EXPECT_EQ(nearest(vast, 0, 0, 3000), 4u);
}

}  // namespace

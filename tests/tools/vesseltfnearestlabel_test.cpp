#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vesseltffixtures.h"
#include "vesseltf/relabelvolume.h"

namespace {

const float unit[3] = {1, 1, 1};

// The inputs of a relabelling: keys (float, vectordim 4), the label lists
// and 3-byte mapping records, each over exactly its storage.
struct relabelling {
  hostarray keys;
  hostarray lists;
  hostarray records;
  relabelling(std::vector<std::array<float, 4>> keyvalues, std::vector<unsigned char> listbytes,
              uint32_t recordcount)
      : keys(hostarray::compact(type_float, 4, uint32_t(keyvalues.size()))),
        lists(hostarray::compact(type_uint8, 1, uint32_t(listbytes.size()))),
        records(hostarray::compact(type_uint8, 3, recordcount)) {
    for (size_t k = 0; k < keyvalues.size(); ++k)
      keys.setfloats(4 * k, {keyvalues[k][0], keyvalues[k][1], keyvalues[k][2], keyvalues[k][3]});
    std::copy(listbytes.begin(), listbytes.end(), lists.storage.begin());
  }
  void run(int32_t base, int32_t keyoffset, float margin, hostvolume& volume,
           const float* spacing = unit) {
    relabelvolume(base, keyoffset, margin, spacing, &volume.record, &keys.record, &lists.record,
                  &records.record);
  }
};

TEST(RelabelVolume, OneKeyExample) {
  struct row {
    int32_t base, keyoffset;
    float margin;
    std::vector<int> labels;
    float inverse;
    std::vector<int> records;
  };
  const row rows[] = {
      {10, 0, 0, {1, 10, 11, 2}, 1, {0, 0, 0, 1, 0, 0}},
      {10, 0, 1, {10, 10, 11, 11}, 0.5f, {0, 0, 0, 1, 0, 0}},
      {10, 5, 0, {1, 10, 11, 2}, 1, {0, 5, 0, 1, 5, 0}},
      {255, 0, 1, {255, 255, 0, 0}, 0.5f, {0, 0, 0, 1, 0, 0}},  // new labels modulo 256
      {-2, -1, 1, {254, 254, 255, 255}, 0.5f, {0, 255, 0, 1, 255, 0}},
  };
  for (const row& r : rows) {
    hostvolume volume(4, 1, 1, {1, 1, 2, 2});
    relabelling in({{1.5f, 0, 0, 1}}, {2, 1, 2}, 2);
    in.run(r.base, r.keyoffset, r.margin, volume);
    EXPECT_EQ(volume.labels(), r.labels) << r.base << " " << r.margin;
    EXPECT_EQ(in.keys.floats(0, 4), (std::vector<float>{1.5f, 0, 0, r.inverse}));
    EXPECT_EQ(in.records.bytes(0, 6), r.records);
  }
}

TEST(RelabelVolume, OnlyListedLabelsInsideTheSphere) {
  // Key at the centre of a 5 x 5 x 1 slice, radius 1.5: the 3 x 3 square
  // lies inside (d2 at most 2), the rest outside. Labels 3 and 7 are
  // listed, 5 is not.
  hostvolume volume(5, 5, 1);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x) volume.at(x, y, 0) = uint8_t((x + y) % 2 ? 3 : 7);
  volume.at(2, 2, 0) = 5;
  volume.at(1, 2, 0) = 0;
  relabelling in({{2, 2, 0, 1.5f}}, {2, 3, 7}, 2);
  in.run(100, 0, 0, volume);
  EXPECT_EQ(volume.labels(), (std::vector<int>{7, 3, 7, 3, 7,  //
                                               3, 101, 100, 101, 3,  //
                                               7, 0, 5, 100, 7,  //
                                               3, 101, 100, 101, 3,  //
                                               7, 3, 7, 3, 7}));
  EXPECT_EQ(in.records.bytes(0, 6), (std::vector<int>{2, 0, 0, 6, 0, 0}));
}

TEST(RelabelVolume, SpacingScalesTheSphereAndTheKey) {
  // World spacing 2 along x: the half-size is ceil(2 / 2) + 1 = 2 voxels
  // along x, 3 along y; voxel 0 (world 0) and 2 (world 4) lie at 2, just
  // outside the radius 2, while along y the whole column lies inside.
  hostvolume volume(4, 3, 1);
  for (unsigned char& v : volume.voxels) v = 1;
  relabelling in({{1, 1, 0, 2}}, {1, 1}, 1);
  const float spacing[3] = {2, 1, 1};
  in.run(20, 0, 0, volume, spacing);
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 20, 1, 1,  //
                                               1, 20, 1, 1,  //
                                               1, 20, 1, 1}));
  EXPECT_EQ(in.keys.floats(0, 4), (std::vector<float>{2, 1, 0, 0.5f}));
}

TEST(RelabelVolume, LaterKeysSeeEarlierLabelsAndNumberOn) {
  // Key 0 relabels voxels 1 and 2 (labels 1, 2 -> 10, 11); key 1 covers
  // voxels 2 and 3 and lists 11 and 2, so voxel 2 (now 11) becomes 12
  // + 1 and voxel 3 becomes 12 + 0.
  hostvolume volume(4, 1, 1, {1, 1, 2, 2});
  relabelling in({{1.5f, 0, 0, 1}, {2.5f, 0, 0, 1}}, {2, 1, 2, 2, 2, 11}, 4);
  in.run(10, 3, 0, volume);
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 10, 13, 12}));
  EXPECT_EQ(in.records.bytes(0, 12), (std::vector<int>{0, 3, 0, 1, 3, 0, 1, 4, 1, 10, 4, 1}));
}

TEST(RelabelVolume, KeysWithoutABoxAreRewrittenAndNumbered) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct row {
    const char* what;
    std::array<float, 4> key;
    float spacing[3];
  };
  const row rows[] = {
      {"radius NaN", {1.5f, 0, 0, nan}, {1, 1, 1}},
      {"radius infinite", {1.5f, 0, 0, inf}, {1, 1, 1}},
      {"centre NaN", {nan, 0, 0, 1}, {1, 1, 1}},
      {"centre infinite", {1.5f, -inf, 0, 1}, {1, 1, 1}},
      {"spacing 0", {1.5f, 0, 0, 1}, {1, 0, 1}},
      {"spacing below 0", {1.5f, 0, 0, 1}, {1, 1, -1}},
      {"spacing NaN", {1.5f, 0, 0, 1}, {nan, 1, 1}},
  };
  for (const row& r : rows) {
    hostvolume volume(4, 1, 1, {1, 1, 2, 2});
    relabelling in({r.key, {1.5f, 0, 0, 1}}, {1, 1, 2, 1, 2}, 3);
    in.run(10, 0, 0, volume, r.spacing);
    // A bad spacing leaves both keys without a box; otherwise the second
    // key's labels are numbered after the first's one label.
    const bool formed = r.spacing[0] > 0 && r.spacing[1] > 0 && r.spacing[2] > 0;
    const std::vector<int> labels = formed ? std::vector<int>{1, 11, 12, 2}
                                           : std::vector<int>{1, 1, 2, 2};
    EXPECT_EQ(volume.labels(), labels) << r.what;
    EXPECT_EQ(in.records.bytes(0, 9), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1})) << r.what;
    const float x = in.keys.getfloat(0), expected = r.key[0] * r.spacing[0];
    EXPECT_TRUE(x == expected || (std::isnan(x) && std::isnan(expected))) << r.what;
  }
}

TEST(RelabelVolume, HugeRadiusCoversTheVolume) {
  hostvolume volume(4, 2, 1, {1, 1, 1, 1, 1, 1, 1, 1});
  relabelling in({{0, 0, 0, 1e30f}}, {1, 1}, 1);
  in.run(9, 0, 0, volume);
  EXPECT_EQ(volume.labels(), (std::vector<int>(8, 9)));
  EXPECT_EQ(in.keys.getfloat(3), 1e-30f);
}

TEST(RelabelVolume, StopsAtTheEndOfTheKeysAndListsArrays) {
  struct row {
    const char* what;
    std::vector<unsigned char> lists;
    std::vector<int> labels;
    std::vector<float> secondkey;
  };
  // Two keys of radius 2 (margin 1) over the whole row, with the lists 1
  // and 2; the second list ends on the array's last byte or runs past it.
  const row rows[] = {
      {"whole", {1, 1, 1, 2}, {10, 10, 11, 11}, {2.5f, 0, 0, 0.5f}},
      {"count byte missing", {1, 1}, {10, 10, 2, 2}, {2.5f, 0, 0, 1}},
      {"label missing", {1, 1, 1}, {10, 10, 2, 2}, {2.5f, 0, 0, 1}},
  };
  for (const row& r : rows) {
    hostvolume volume(4, 1, 1, {1, 1, 2, 2});
    relabelling in({{1.5f, 0, 0, 1}, {2.5f, 0, 0, 1}}, r.lists, 2);
    in.run(10, 0, 1, volume);
    EXPECT_EQ(volume.labels(), r.labels) << r.what;
    EXPECT_EQ(in.keys.floats(0, 4), (std::vector<float>{1.5f, 0, 0, 0.5f})) << r.what;
    EXPECT_EQ(in.keys.floats(4, 4), r.secondkey) << r.what;
  }

  // Keys whose storage ends inside a key: stride 0 holds one key.
  hostvolume volume(4, 1, 1, {1, 1, 2, 2});
  relabelling in({}, {1, 1, 1, 2}, 2);
  hostarray keys(type_float, 4, 2, 0, 16);
  keys.setfloats(0, {1.5f, 0, 0, 1});
  relabelvolume(10, 0, 0, unit, &volume.record, &keys.record, &in.lists.record, &in.records.record);
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 10, 2, 2}));
  EXPECT_EQ(in.records.bytes(0, 6), (std::vector<int>{0, 0, 0, 0xEE, 0xEE, 0xEE}));

  // An empty keys array changes nothing.
  relabelling none({}, {1, 1}, 1);
  none.run(10, 0, 0, volume);
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 10, 2, 2}));
  EXPECT_EQ(none.records.bytes(0, 3), (std::vector<int>{0xEE, 0xEE, 0xEE}));
}

TEST(RelabelVolume, RecordsOnlyWholeInsideTheirArray) {
  struct row {
    const char* what;
    hostarray records;
    std::vector<int> bytes;
  };
  row rows[] = {
      {"count 1 of 2", hostarray::compact(type_uint8, 3, 1), {0, 0, 0}},
      {"vectordim 1: record 1 would end past byte 3", hostarray::compact(type_uint8, 1, 3),
       {0, 0, 0}},
      {"vectordim 1, 4 bytes", hostarray::compact(type_uint8, 1, 4), {0, 1, 0, 0}},
      {"stride 0", hostarray(type_uint8, 3, 2, 0, 3), {0, 0, 0}},
      {"unknown type", hostarray(7, 3, 2, 3, 6), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (row& r : rows) {
    hostvolume volume(4, 1, 1, {1, 1, 2, 2});
    relabelling in({{1.5f, 0, 0, 1}}, {2, 1, 2}, 0);
    relabelvolume(10, 0, 0, unit, &volume.record, &in.keys.record, &in.lists.record,
                  &r.records.record);
    EXPECT_EQ(r.records.bytes(0, r.records.storage.size()), r.bytes) << r.what;
    EXPECT_EQ(volume.labels(), (std::vector<int>{1, 10, 11, 2})) << r.what;
  }
}

TEST(RelabelVolume, VoxelsBeyondTheArrayAreSkipped) {
  hostvolume volume(4, 1, 1, {1, 1, 2, 2});
  volume.record.array.count = 2;
  relabelling in({{1.5f, 0, 0, 1}}, {2, 1, 2}, 2);
  in.run(10, 0, 0, volume);
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 10, 2, 2}));
}

// Sizes that promise more voxels than 32-bit indices reach: a voxel's
// index is taken whole, so none stands for a voxel of the array's that is
// not its own, and a huge sphere costs no more than the array's voxels.
TEST(RelabelVolume, SizesBeyondThirtyTwoBitIndices) {
  // Voxel (1, 4, 0) of rows of 2^30 voxels has the index 2^32 + 1, which
  // is not voxel 1.
  hostvolume volume(4, 1, 1, {1, 1, 1, 1});
  volume.record.sizex = 1u << 30;
  volume.record.sizey = 8;
  relabelling in({{1, 4, 0, 1}}, {1, 1}, 1);
  in.run(10, 0, 0, volume);
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(in.records.bytes(0, 3), (std::vector<int>{0, 0, 0}));

  hostvolume vast(4, 1, 1, {1, 1, 2, 2});
  vast.record.sizex = vast.record.sizey = vast.record.sizez = UINT32_MAX;
  relabelling whole({{1.5f, 0, 0, 1e30f}}, {2, 1, 2}, 2);
  whole.run(10, 0, 0, vast);
  EXPECT_EQ(vast.labels(), (std::vector<int>{10, 10, 11, 11}));
}

// A size of 0 leaves the volume without voxels, however far the other
// sizes reach: a huge sphere then scans nothing, rather than walking the
// rows and slices of an empty box one by one.
TEST(RelabelVolume, ZeroSizeScansNothing) {
  struct row {
    uint32_t sizes[3];
  };
  const row rows[] = {{{0, UINT32_MAX, UINT32_MAX}}, {{4, 0, UINT32_MAX}}, {{0, 0, UINT32_MAX}}};
  for (const row& r : rows) {
    hostvolume volume(4, 1, 1, {1, 1, 1, 1});
    volume.record.sizex = r.sizes[0];
    volume.record.sizey = r.sizes[1];
    volume.record.sizez = r.sizes[2];
    relabelling in({{0, 0, 0, 1e30f}}, {1, 1}, 1);
    in.run(10, 0, 0, volume);
    EXPECT_EQ(volume.labels(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(in.keys.getfloat(3), 1e-30f);
    EXPECT_EQ(in.records.bytes(0, 3), (std::vector<int>{0, 0, 0}));
  }
}

}  // namespace

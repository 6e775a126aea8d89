#include <gtest/gtest.h>

#include <cmath>

#include "vesseltffixtures.h"
#include "vesseltf/keypoint.h"

namespace {

const float unit[3] = {1, 1, 1};

// The keys and lists arrays of a search, with their storage.
struct outputs {
  hostarray keys;
  hostarray lists;
  outputs(uint32_t keycount, uint32_t listbytes)
      : keys(hostarray::compact(type_float, 4, keycount)),
        lists(hostarray::compact(type_uint8, 1, listbytes)) {}
  int32_t find(const vesseltree& tree, hostvolume& volume, float radius,
               const float* spacing = unit) {
    return findkeypoints(tree, radius, spacing, &volume.record, &keys.record, &lists.record);
  }
};

// A straight one-node tree through points at these x.
vesseltree line(std::initializer_list<float> xs) {
  nodespec node;
  for (float x : xs) node.points.push_back({x, 0, 0});
  return maketree({node}, true);
}

// A row of voxels labelled 1, 2, 1, 2, ...: a keypoint between every two
// points of a line through the voxel centres.
hostvolume alternating(uint32_t size) {
  hostvolume volume(size, 1, 1);
  for (uint32_t x = 0; x < size; ++x) volume.at(x, 0, 0) = uint8_t(1 + x % 2);
  return volume;
}

TEST(FindKeypoints, TwoNodeExample) {
  hostvolume volume(4, 1, 1, {1, 1, 2, 2});
  outputs out(2, 4);
  EXPECT_EQ(out.find(twonodetree(true), volume, 0.5f), 1);
  EXPECT_EQ(out.keys.floats(0, 4), (std::vector<float>{1.5f, 0, 0, 1}));
  EXPECT_EQ(out.lists.bytes(0, 4), (std::vector<int>{2, 1, 2, 0xEE}));
  EXPECT_EQ(volume.labels(), (std::vector<int>{1, 1, 2, 2}));

  // Unlinked, node 1 starts at its own point: no change is seen.
  outputs unlinked(2, 4);
  EXPECT_EQ(unlinked.find(twonodetree(false), volume, 0.5f), 0);
  EXPECT_EQ(unlinked.lists.bytes(0, 1), (std::vector<int>{0xEE}));

  // One nearest label for every point.
  hostvolume same(4, 1, 1, {0, 0, 0, 6});
  EXPECT_EQ(out.find(twonodetree(true), same, 0.5f), 0);
  hostvolume empty(4, 1, 1);
  EXPECT_EQ(out.find(twonodetree(true), empty, 0.5f), 0);
}

TEST(FindKeypoints, CentreAndRadiusInWorldUnits) {
  hostvolume volume(4, 1, 1, {1, 1, 2, 2});
  outputs out(1, 4);
  const float spacing[3] = {2.5f, 1, 1};
  EXPECT_EQ(out.find(twonodetree(true), volume, 0.5f, spacing), 1);
  // The centre stays in voxel units; the radius is the full step, scaled.
  EXPECT_EQ(out.keys.floats(0, 4), (std::vector<float>{1.5f, 0, 0, 2.5f}));

  hostvolume diagonal(3, 3, 1, {1, 0, 0, 0, 0, 0, 0, 0, 2});
  const vesseltree tree = maketree({{{{0, 0, 0}, {2, 2, 0}}, {}}}, true);
  EXPECT_EQ(out.find(tree, diagonal, 0.5f), 1);
  EXPECT_EQ(out.keys.floats(0, 4), (std::vector<float>{1, 1, 0, std::sqrt(8.0f)}));
}

TEST(FindKeypoints, DepthFirstFromNodeZeroInPointOrder) {
  // Node 0 runs through label 1; its children 2 (label 3) and 1 (label 2)
  // are visited in list order; node 3 is no one's child and is not visited.
  hostvolume volume(8, 3, 1);
  for (uint32_t x = 0; x < 8; ++x) {
    volume.at(x, 0, 0) = 1;
    volume.at(x, 1, 0) = 2;
    volume.at(x, 2, 0) = 3;
  }
  const vesseltree tree = maketree({{{{0, 0, 0}, {1, 0, 0}}, {2, 1}},
                                    {{{2, 1, 0}, {3, 1, 0}}, {}},
                                    {{{2, 2, 0}, {3, 2, 0}, {4, 0, 0}}, {}},
                                    {{{6, 2, 0}, {7, 0, 0}}, {}}},
                                   true);
  outputs out(4, 16);
  EXPECT_EQ(out.find(tree, volume, 0.1f), 3);
  EXPECT_EQ(out.keys.floats(0, 12), (std::vector<float>{1.5f, 1, 0, std::sqrt(5.0f),  //
                                                        3.5f, 1, 0, std::sqrt(5.0f),  //
                                                        1.5f, 0.5f, 0, std::sqrt(2.0f)}));
  EXPECT_EQ(out.lists.bytes(0, 10), (std::vector<int>{2, 1, 3, 2, 1, 3, 2, 1, 2, 0xEE}));
}

TEST(FindKeypoints, CyclicTreeEnds) {
  // Each node names the other as its child: each is visited once, and
  // node 0's walk starts at the last point of its parent, node 1.
  hostvolume volume(4, 1, 1, {1, 1, 2, 2});
  const vesseltree tree = maketree({{{{0, 0, 0}, {1, 0, 0}}, {1}}, {{{2, 0, 0}}, {0}}}, true);
  outputs out(2, 7);
  EXPECT_EQ(out.find(tree, volume, 0.5f), 2);
  EXPECT_EQ(out.keys.floats(0, 8), (std::vector<float>{1, 0, 0, 2, 1.5f, 0, 0, 1}));
}

TEST(FindKeypoints, StrictMergeRadius) {
  // Keypoints at 1.5 (labels 1, 2) and 2.5 (labels 2, 3), r2 1 each.
  hostvolume volume(4, 1, 1, {1, 1, 2, 3});
  outputs apart(2, 8);
  EXPECT_EQ(apart.find(line({1, 2, 3}), volume, 1.0f), 2);
  EXPECT_EQ(apart.keys.floats(0, 8), (std::vector<float>{1.5f, 0, 0, 1, 2.5f, 0, 0, 1}));
  EXPECT_EQ(apart.lists.bytes(0, 6), (std::vector<int>{2, 1, 2, 2, 2, 3}));

  outputs merged(2, 8);
  EXPECT_EQ(merged.find(line({1, 2, 3}), volume, 1.01f), 1);
  EXPECT_EQ(merged.keys.floats(0, 4), (std::vector<float>{2, 0, 0, 1}));
  EXPECT_EQ(merged.lists.bytes(0, 5), (std::vector<int>{3, 1, 2, 3, 0xEE}));
}

TEST(FindKeypoints, MergesUntilAPassMergesNothing) {
  // Keypoints A 7.5, B 12.5, C 15.5 (r2 25, 25, 1) and radius 6: the first
  // pass merges A and B at 10, which the second merges with C at 12.75.
  hostvolume volume(20, 1, 1);
  for (uint32_t x = 0; x < 20; ++x) volume.at(x, 0, 0) = x < 10 ? 1 : x < 15 ? 2 : x < 16 ? 3 : 4;
  outputs out(3, 16);
  EXPECT_EQ(out.find(line({5, 10, 15, 16}), volume, 6.0f), 1);
  EXPECT_EQ(out.keys.floats(0, 4), (std::vector<float>{12.75f, 0, 0, 5}));
  EXPECT_EQ(out.lists.bytes(0, 6), (std::vector<int>{4, 1, 2, 3, 4, 0xEE}));
}

TEST(FindKeypoints, FailuresKeepWhatWasWritten) {
  hostvolume volume = alternating(70);
  struct row {
    const char* what;
    std::initializer_list<float> xs;
    uint32_t keys, listbytes;
    int32_t expected;
    uint32_t keyswritten;
  };
  const row rows[] = {
      {"keys for all", {0, 1, 2}, 2, 7, 2, 2},
      {"one key short", {0, 1, 2}, 1, 7, -1, 1},
      {"no keys", {0, 1, 2}, 0, 7, -1, 0},
      {"a list reaching the last byte", {0, 1, 2}, 2, 6, -1, 1},
      {"the first list reaching the last byte", {0, 1}, 2, 3, -1, 0},
  };
  for (const row& r : rows) {
    outputs out(r.keys, r.listbytes);
    EXPECT_EQ(out.find(line(r.xs), volume, 0.5f), r.expected) << r.what;
    for (uint32_t k = 0; k < r.keys; ++k)
      EXPECT_EQ(out.keys.getfloat(4 * k) == 0.5f + k, k < r.keyswritten) << r.what << " key " << k;
  }
}

TEST(FindKeypoints, AtMost127LabelsInAll) {
  hostvolume volume = alternating(70);
  nodespec node;
  for (int x = 0; x <= 64; ++x) node.points.push_back({float(x), 0, 0});
  const vesseltree limit = maketree({node}, true);  // 64 keypoints, 128 labels
  node.points.pop_back();
  const vesseltree below = maketree({node}, true);  // 63 keypoints, 126 labels

  outputs out(64, 200);
  EXPECT_EQ(out.find(below, volume, 0.5f), 63);
  // All keys and lists are written, then the total refuses them.
  outputs refused(64, 200);
  EXPECT_EQ(refused.find(limit, volume, 0.5f), -1);
  EXPECT_EQ(refused.keys.floats(4 * 63, 4), (std::vector<float>{63.5f, 0, 0, 1}));
  EXPECT_EQ(refused.lists.bytes(3 * 63, 4), (std::vector<int>{2, 1, 2, 0xEE}));
}

// A key or list is written only when it lies whole inside its array's
// storage (the arrays have exactly those bytes; the sanitizer checks).
TEST(FindKeypoints, RefusesKeysAndListsOutsideTheStorage) {
  hostvolume volume = alternating(8);
  const vesseltree tree = line({0, 1, 2});
  struct row {
    const char* what;
    hostarray keys;
    hostarray lists;
    int32_t expected;
  };
  row rows[] = {
      {"float keys of stride 0", hostarray(type_float, 4, 2, 0, 16),
       hostarray::compact(type_uint8, 1, 8), -1},
      {"float keys of stride 8", hostarray(type_float, 4, 2, 8, 48),
       hostarray::compact(type_uint8, 1, 8), 2},
      {"byte keys", hostarray::compact(type_uint8, 4, 2), hostarray::compact(type_uint8, 1, 8),
       -1},
      {"int16 keys of count 2", hostarray::compact(type_int16, 4, 2),
       hostarray::compact(type_uint8, 1, 8), -1},
      {"int16 keys of count 3", hostarray::compact(type_int16, 4, 3),
       hostarray::compact(type_uint8, 1, 8), 2},
      {"keys of an unknown type", hostarray(99, 4, 2, 4, 32),
       hostarray::compact(type_uint8, 1, 8), -1},
      {"lists of stride 0", hostarray::compact(type_float, 4, 2),
       hostarray(type_uint8, 1, 8, 0, 1), -1},
      {"lists of int16", hostarray::compact(type_float, 4, 2),
       hostarray::compact(type_int16, 1, 8), 2},
  };
  for (row& r : rows)
    EXPECT_EQ(findkeypoints(tree, 0.5f, unit, &volume.record, &r.keys.record, &r.lists.record),
              r.expected)
        << r.what;
  // int16 lists: list k at vector k * 3, 2 bytes per vector.
  EXPECT_EQ(rows[7].lists.bytes(0, 10), (std::vector<int>{2, 1, 2, 0xEE, 0xEE, 0xEE, 2, 1, 2, 0xEE}));
  // Keys of 2-byte scalars lie 8 bytes apart and overlap; the last is whole.
  EXPECT_EQ(rows[4].keys.floats(2, 4), (std::vector<float>{1.5f, 0, 0, 1}));
}

TEST(FindKeypoints, TreesWithoutNodesOrPoints) {
  hostvolume volume = alternating(4);
  outputs out(2, 8);
  EXPECT_EQ(out.find(vesseltree{}, volume, 0.5f), 0);
  // A node whose range lies outside the points yields nothing.
  vesseltree broken = line({0, 1});
  broken.nodes[0].pointcount = 5;
  EXPECT_EQ(out.find(broken, volume, 0.5f), 0);
}

TEST(MergeKeypoints, OnePass) {
  auto make = [](float x, float r2, std::vector<uint32_t> labels) {
    return keypoint{x, 0, 0, r2, std::move(labels), 1};
  };
  struct row {
    const char* what;
    float radius;
    float r2;
    int32_t merges;
    std::vector<float> centres, r2s;
    std::vector<std::vector<uint32_t>> labels;
  };
  const row rows[] = {
      {"strict: 1.0 keeps them apart", 1.0f, 1, 0, {1.5f, 2.5f}, {1, 1}, {{1, 2}, {2, 3}}},
      {"1.01 merges", 1.01f, 1, 1, {2}, {1}, {{1, 2, 3}}},
      {"members' distance beats a small r2", 1.01f, 0.01f, 1, {2}, {0.25f}, {{1, 2, 3}}},
  };
  for (const row& r : rows) {
    std::vector<keypoint> in = {make(1.5f, r.r2, {1, 2}), make(2.5f, r.r2, {2, 3})}, out;
    EXPECT_EQ(mergekeypoints(out, in, r.radius, unit), r.merges) << r.what;
    ASSERT_EQ(out.size(), r.centres.size()) << r.what;
    for (size_t k = 0; k < out.size(); ++k) {
      EXPECT_EQ(out[k].x, r.centres[k]) << r.what;
      EXPECT_EQ(out[k].r2, r.r2s[k]) << r.what;
      EXPECT_EQ(out[k].labels, r.labels[k]) << r.what;
      EXPECT_EQ(out[k].active, 1) << r.what;
    }
    EXPECT_EQ(in[1].active, r.merges ? 0 : 1) << r.what;
  }
}

TEST(MergeKeypoints, DistancesFromTheFirstCentreAndTheSpacing) {
  // B and C lie within 1 of A, D only within 1 of C: A takes B and C, D
  // stays. The spacing 3 along x puts everything out of reach.
  std::vector<keypoint> in;
  for (float x : {0.0f, 0.9f, 0.5f, 1.4f}) in.push_back({x, 0, 0, 0, {1, 2}, 1});
  std::vector<keypoint> out;
  EXPECT_EQ(mergekeypoints(out, in, 1.0f, unit), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].x, float(0.0f + 0.9f + 0.5f) * (1.0f / 3));
  EXPECT_EQ(out[1].x, 1.4f);

  for (keypoint& k : in) k.active = 1;
  const float wide[3] = {3, 1, 1};
  EXPECT_EQ(mergekeypoints(out, in, 1.0f, wide), 0);
  EXPECT_EQ(out.size(), 4u);
}

}  // namespace

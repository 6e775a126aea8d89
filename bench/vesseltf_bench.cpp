// vesseltf: the keypoint search and the relabelling on a 256^3 label
// volume, each in paired rounds against one read pass of the volume's
// 16 MiB:
//   vesseltf/keypoints and vesseltf/updvolids: along a branching tree of
//   992 points (31 nodes of 32 points, a tube of radius 3 labelled per
//   node, so that every branching is a change);
//   vesseltf/keypoints_far: 100 tree points far from the only labelled
//   voxels (a small ball in the opposite corner), so that every search
//   grows its box to the whole volume.
#include "baseline.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "vesseltf/keypoint.h"
#include "vesseltf/relabelvolume.h"

namespace {

constexpr uint32_t side = 256;
constexpr int depth = 5;          // levels of nodes: 31 nodes
constexpr int pointspernode = 32;
const float unit[3] = {1, 1, 1};

// The array records hold raw pointers into this struct's own vectors, so a scene must not be
// copied, nor its vectors resized, once the constructor has run.
struct labelscene {
  std::vector<unsigned char> voxels;
  scalararray3d volume;
  vesseltree tree;
  std::vector<float> keys;
  std::vector<unsigned char> lists;
  scalararray keyarray, listarray;
  int32_t keycount = 0;

  // Appends one node with its points, paints its tube, then recurses. A node's points are all
  // pushed before its children's, so firstpoint and pointcount describe one unbroken range.
  void grow(int32_t parent, const float* from, const float* direction, int level) {
    const int32_t id = int32_t(tree.nodes.size());
    vesselnode node{};
    node.firstpoint = int32_t(tree.points.size());
    node.pointcount = pointspernode;
    node.parent = parent;
    tree.nodes.push_back(node);
    if (parent >= 0) {
      // Taken only after the push_back above, which may move the nodes; the recursion below pushes
      // again, so this reference must not be kept for it.
      vesselnode& p = tree.nodes[size_t(parent)];
      p.child[p.childcount++] = id;
    }
    float at[3] = {from[0], from[1], from[2]};
    for (int i = 0; i < pointspernode; ++i) {
      // Clamped to 8..247, so that a ball of radius 3 reaches at most 5..250 and paint needs no
      // bounds check.
      for (int a = 0; a < 3; ++a)
        at[a] = std::fmin(std::fmax(at[a] + 1.5f * direction[a], 8.0f), float(side - 9));
      tree.points.push_back({at[0], at[1], at[2], id});
      // Labels run from 1 to 7, as 0 is background. Ids are given depth first, so a child's id
      // exceeds its parent's by 1, or by 16, 8, 4 or 2 for the second child; none is a multiple of
      // 7, so parent and child labels differ.
      paint(at, uint8_t(1 + id % 7));
    }
    if (level + 1 == depth) return;
    for (float turn : {-0.7f, 0.7f}) {
      // Turn in the plane of the direction and the z axis, alternately.
      const float c = std::cos(turn), s = std::sin(turn);
      float d[3];
      // Even levels turn in x and z, odd ones in x and y. A rotation keeps the direction's length,
      // so points stay 1.5 apart at every level unless clamped.
      if (level % 2) {
        d[0] = direction[0] * c - direction[1] * s;
        d[1] = direction[0] * s + direction[1] * c;
        d[2] = direction[2];
      } else {
        d[0] = direction[0] * c - direction[2] * s;
        d[1] = direction[1];
        d[2] = direction[0] * s + direction[2] * c;
      }
      grow(id, at, d, level + 1);
    }
  }

  // Labels the 123 voxels within distance 3 of the truncated point. Later balls overwrite earlier
  // ones, so a child takes over the end of its parent's tube.
  void paint(const float* at, uint8_t label) {
    const int r = 3;
    for (int dz = -r; dz <= r; ++dz)
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          if (dx * dx + dy * dy + dz * dz > r * r) continue;
          const size_t x = size_t(int(at[0]) + dx), y = size_t(int(at[1]) + dy),
                       z = size_t(int(at[2]) + dz);
          voxels[(z * side + y) * side + x] = label;
        }
  }

  labelscene() : voxels(size_t(side) * side * side, 0), keys(4 * 64), lists(256) {
    volume = {{type_uint8, 1, uint32_t(voxels.size()), 1, voxels.data()}, side, side, side};
    const float start[3] = {20, 128, 128}, direction[3] = {1, 0, 0};
    grow(-1, start, direction, 0);
    // grow has already filled in the parent and child indices, so the tree is marked as linked by
    // hand.
    tree.linked = 1;
    keyarray = {type_float, 4, 64, 4, keys.data()};
    listarray = {type_uint8, 1, uint32_t(lists.size()), 1, lists.data()};
    keycount = findkeypoints(tree, 2.0f, unit, &volume, &keyarray, &listarray);
  }
};

// Built on the first call, outside the timed jobs, and then shared by two benchmarks, so whoever
// changes it must put it back.
labelscene& scene() {
  static labelscene s;
  return s;
}

void vesseltf_keypoints(benchmark::State& state) {
  labelscene& s = scene();
  runpaired(
      state, "readpass of the volume",
      [&] { benchmark::DoNotOptimize(findkeypoints(s.tree, 2.0f, unit, &s.volume, &s.keyarray, &s.listarray)); },
      [&] { readpass(s.voxels.data(), s.voxels.size()); });
  state.counters["keypoints"] = s.keycount;
  state.counters["points"] = double(s.tree.points.size());
}

void vesseltf_keypoints_far(benchmark::State& state) {
  std::vector<unsigned char> voxels(size_t(side) * side * side, 0);
  // A cube of 4 x 4 x 4 voxels in the low corner.
  for (int z = 4; z < 8; ++z)
    for (int y = 4; y < 8; ++y)
      for (int x = 4; x < 8; ++x) voxels[(size_t(z) * side + y) * side + x] = 3;
  const scalararray3d volume = {{type_uint8, 1, uint32_t(voxels.size()), 1, voxels.data()}, side, side, side};
  vesseltree tree;
  vesselnode node{};
  node.pointcount = 100;
  node.parent = -1;
  tree.nodes.push_back(node);
  // x falls from 250 to 200.5, so each point is more than 190 voxels from the cube along every
  // axis.
  for (int i = 0; i < 100; ++i) tree.points.push_back({250.0f - i * 0.5f, 240.0f, 230.0f + (i % 5), 0});
  tree.linked = 1;
  std::vector<float> keys(4 * 64);
  std::vector<unsigned char> lists(256);
  const scalararray keyarray = {type_float, 4, 64, 4, keys.data()};
  const scalararray listarray = {type_uint8, 1, uint32_t(lists.size()), 1, lists.data()};
  runpaired(
      state, "readpass of the volume",
      [&] { benchmark::DoNotOptimize(findkeypoints(tree, 2.0f, unit, &volume, &keyarray, &listarray)); },
      [&] { readpass(voxels.data(), voxels.size()); });
}

void vesseltf_updvolids(benchmark::State& state) {
  labelscene& s = scene();
  const std::vector<float> keys = s.keys;
  const std::vector<unsigned char> voxels = s.voxels;
  std::vector<unsigned char> records(3 * 256);
  // Covers only the keys that were found, not all 64 slots.
  const scalararray keyarray = {type_float, 4, uint32_t(s.keycount), 4, s.keys.data()};
  const scalararray out = {type_uint8, 3, 256, 3, records.data()};
  // The voxels a run changes, put back before every run (a small part of
  // its time).
  relabelvolume(100, 0, 1.0f, unit, &s.volume, &keyarray, &s.listarray, &out);
  // The trial run above shows which voxels differ from the snapshot, which spares each round a
  // copy of all 16 MiB. This relies on every run starting from the same restored state.
  std::vector<size_t> changed;
  for (size_t i = 0; i < voxels.size(); ++i)
    if (s.voxels[i] != voxels[i]) changed.push_back(i);
  const auto restore = [&] {
    // Copies into the existing storage, because keyarray points at it.
    std::memcpy(s.keys.data(), keys.data(), keys.size() * sizeof(float));
    for (size_t i : changed) s.voxels[i] = voxels[i];
  };
  runpaired(
      state, "readpass of the volume",
      [&] {
        // Needed before the first round too, since the trial run left the volume relabelled.
        restore();
        relabelvolume(100, 0, 1.0f, unit, &s.volume, &keyarray, &s.listarray, &out);
      },
      [&] { readpass(s.voxels.data(), s.voxels.size()); });
  // The last round leaves its changes in the shared scene.
  restore();
  state.counters["keys"] = s.keycount;
  state.counters["voxelschanged"] = double(changed.size());
}

}  // namespace

BENCHMARK(vesseltf_keypoints)->Name("vesseltf/keypoints")->Iterations(1);
BENCHMARK(vesseltf_keypoints_far)->Name("vesseltf/keypoints_far")->Iterations(1);
BENCHMARK(vesseltf_updvolids)->Name("vesseltf/updvolids")->Iterations(1);

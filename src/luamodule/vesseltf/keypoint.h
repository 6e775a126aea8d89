// Label keypoints: places along a vessel tree where the label of the
// nearest labelled voxel changes, clustered by a merge radius.
#pragma once

#include <cstdint>
#include <vector>

#include "contscalararray.h"
#include "vesseltree/vesseltree.h"

struct keypoint {
  float x;
  float y;
  float z;
  float r2;                      // squared radius, world units
  std::vector<uint32_t> labels;  // ascending, without repetition
  int32_t active;                // 0 once merged into another keypoint
};

// Which blocks of the label volume hold a label, built by the first search
// that grows large: its later rounds, and every later search, then skip
// the empty blocks.
struct labelblocks {
  static constexpr int64_t edge = 8;  // voxels per block edge
  bool tried = false;                 // built, or found impossible to build
  int64_t examined = 0;               // voxels the searches examined one by one before
  std::vector<uint8_t> occupied;      // 1 per block (x fastest); empty if none could be had
  int64_t count[3] = {0, 0, 0};       // blocks along x, y, z
};

struct keypointcontext {
  std::vector<keypoint> keypoints;  // what collectkeypoints appends to
  const scalararray3d* volume;      // the label volume
  float spacing[3];                 // world units per voxel along x, y, z
  mutable labelblocks blocks = {};  // a cache of the searches; no part of the result
};

// The label of the labelled voxel nearest the point (x, y, z), 0 when the
// volume holds none.
uint32_t nearestlabel(const float* point, const keypointcontext& context);

// The visitor of visitnodes: appends the node's keypoints; always false,
// so that every node is visited.
bool collectkeypoints(const vesseltree& tree, int32_t node, void* context);

// One clustering pass from in into out (in's absorbed keypoints are marked
// inactive); the number of keypoints absorbed.
int32_t mergekeypoints(std::vector<keypoint>& out, std::vector<keypoint>& in, float radius,
                       const float* spacing);

// Finds, merges and writes the keypoints: the number written, or -1 (too
// few keys or list bytes, 128 labels or more in all, no memory).
int32_t findkeypoints(const vesseltree& tree, float radius, const float* spacing,
                      const scalararray3d* volume, const scalararray* keys,
                      const scalararray* lists) noexcept;

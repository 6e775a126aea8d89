// Host records for the label tools' tests: byte volumes, key and list
// arrays over storage of exactly the bytes their records describe (so
// that the sanitizer sees any access past them), and trees built as the
// loader and the linker leave them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "contscalararray.h"
#include "vesseltree/vesseltree.h"

// An array record with its own storage of `bytes` bytes (0xEE each).
struct hostarray {
  std::vector<unsigned char> storage;
  scalararray record;

  hostarray(uint32_t type, uint32_t vectordim, uint32_t count, uint32_t stride, size_t bytes)
      : storage(bytes, 0xEE), record{type, vectordim, count, stride, nullptr} {
    record.data = storage.empty() ? nullptr : storage.data();
  }
  // A compact array of count vectors.
  static hostarray compact(uint32_t type, uint32_t vectordim, uint32_t count) {
    return hostarray(type, vectordim, count, vectordim,
                     size_t(count) * vectordim * typesize[type]);
  }
  float getfloat(size_t k) const {
    float f;
    std::memcpy(&f, storage.data() + 4 * k, 4);
    return f;
  }
  void setfloats(size_t k, std::initializer_list<float> values) {
    for (float v : values) std::memcpy(storage.data() + 4 * k++, &v, 4);
  }
  std::vector<float> floats(size_t first, size_t count) const {
    std::vector<float> out;
    for (size_t k = first; k < first + count; ++k) out.push_back(getfloat(k));
    return out;
  }
  std::vector<int> bytes(size_t first, size_t count) const {
    return std::vector<int>(storage.begin() + first, storage.begin() + first + count);
  }
};

// A uint8 label volume of the given sizes and voxels (x fastest).
struct hostvolume {
  std::vector<unsigned char> voxels;
  scalararray3d record;

  hostvolume(uint32_t sx, uint32_t sy, uint32_t sz, std::vector<unsigned char> labels = {})
      : voxels(std::move(labels)) {
    voxels.resize(size_t(sx) * sy * sz);
    const uint32_t count = uint32_t(voxels.size());
    record = {{type_uint8, 1, count, 1, voxels.empty() ? nullptr : voxels.data()}, sx, sy, sz};
  }
  unsigned char& at(uint32_t x, uint32_t y, uint32_t z) {
    return voxels[(size_t(z) * record.sizey + y) * record.sizex + x];
  }
  std::vector<int> labels() const { return std::vector<int>(voxels.begin(), voxels.end()); }
};

struct nodespec {
  std::vector<std::array<float, 3>> points;
  std::vector<int32_t> children;
};

// The tree as loaded; when linked, parents and owners set as linking does.
inline vesseltree maketree(const std::vector<nodespec>& specs, bool linked) {
  vesseltree tree;
  for (const nodespec& spec : specs) {
    vesselnode node{};
    node.firstpoint = int32_t(tree.points.size());
    node.pointcount = int32_t(spec.points.size());
    node.parent = -1;
    node.childcount = int32_t(spec.children.size());
    for (size_t c = 0; c < spec.children.size(); ++c) node.child[c] = spec.children[c];
    for (const auto& p : spec.points) tree.points.push_back({p[0], p[1], p[2], -1});
    tree.nodes.push_back(node);
  }
  if (linked) {
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
      const vesselnode& node = tree.nodes[i];
      for (int32_t c = 0; c < node.childcount; ++c) tree.nodes[size_t(node.child[c])].parent = int32_t(i);
      for (int32_t p = 0; p < node.pointcount; ++p) tree.points[size_t(node.firstpoint + p)].node = int32_t(i);
    }
    tree.linked = 1;
  }
  return tree;
}

// The two-node example: (0,0,0), (1,0,0) in node 0, (2,0,0) in node 1.
inline vesseltree twonodetree(bool linked) {
  return maketree({{{{0, 0, 0}, {1, 0, 0}}, {1}}, {{{2, 0, 0}}, {}}}, linked);
}

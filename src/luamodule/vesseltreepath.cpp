// The nearest point of a tree and the path from the root of its chain.
#include <cstring>
#include <new>

#include "vesseltree.h"

int32_t nearestpoint(const vesseltree& tree, const float q[3]) {
  float best = 3.4028235e38f;
  int32_t result = -1;
  for (size_t i = 0; i < tree.points.size(); ++i) {
    const vesselpoint& p = tree.points[i];
    const float dx = q[0] - p.x;
    const float dy = q[1] - p.y;
    const float dz = q[2] - p.z;
    const float s = static_cast<float>((double(dx) * double(dx) + double(dy) * double(dy)) +
                                       double(dz) * double(dz));
    if (s < best) {
      best = s;
      result = int32_t(i);
    }
  }
  return result;
}

void appendnodepoints(const vesseltree& tree, int32_t n, std::vector<pathposition>& path,
                      bool reverse) {
  const vesselnode& node = tree.nodes[size_t(n)];
  const size_t first = size_t(node.firstpoint);
  const size_t count = size_t(node.pointcount);
  for (size_t k = 0; k < count; ++k) {
    const vesselpoint& p = tree.points[reverse ? first + count - 1 - k : first + k];
    path.push_back({p.x, p.y, p.z});
  }
}

namespace {

// From the last point of node n up the chain of parents to the first point
// of its root, stopping before a node already met.
void collectchain(const vesseltree& tree, int32_t n, std::vector<pathposition>& path) {
  std::vector<uint8_t> met(tree.nodes.size(), 0);
  for (int32_t m = n; validnode(tree, m) && !met[size_t(m)]; m = tree.nodes[size_t(m)].parent) {
    met[size_t(m)] = 1;
    appendnodepoints(tree, m, path, true);
  }
}

// Writes the collected path into out in reverse (root first), times spacing.
void writepath(const std::vector<pathposition>& path, const float spacing[3],
               const scalararray* out) {
  auto* data = static_cast<unsigned char*>(out->data);
  const size_t length = path.size();
  for (size_t k = 0; k < length; ++k) {
    const pathposition& p = path[length - 1 - k];
    const float v[3] = {p.x * spacing[0], p.y * spacing[1], p.z * spacing[2]};
    std::memcpy(data + uint64_t(k) * out->stride * sizeof(float), v, sizeof v);
  }
}

}  // namespace

int32_t pathtopoint(const vesseltree& tree, const float q[3], const float spacing[3],
                    const scalararray* out, int32_t* offset) noexcept {
  const int32_t j = nearestpoint(tree, q);
  if (j < 0) return -1;
  const int32_t n = tree.points[size_t(j)].node;
  if (!validnode(tree, n)) return -1;
  const vesselnode& node = tree.nodes[size_t(n)];
  const int64_t tail = int64_t(node.firstpoint) + node.pointcount - j;
  // Four-byte floats go only into float storage.
  if (out->type != type_float || out->vectordim < 3) return -1;
  try {
    std::vector<pathposition> path;
    collectchain(tree, n, path);
    if (path.size() > out->count) return -1;
    writepath(path, spacing, out);
    *offset = int32_t(int64_t(path.size()) - tail);
    return int32_t(path.size());
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

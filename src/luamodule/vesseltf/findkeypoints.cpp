// The keypoint search: collect along the tree, merge until a pass merges
// nothing, write the keys and the label lists.
#include <cmath>
#include <cstring>
#include <new>

#include "keypoint.h"
#include "recordstorage.h"

namespace {

constexpr uint64_t labellimit = 128;  // labels in all that the lists may carry

// Writes the keys and lists; the number written or -1.
int32_t writekeypoints(const std::vector<keypoint>& found, const scalararray* keys,
                       const scalararray* lists) {
  uint32_t k = 0;
  uint64_t offset = 0, total = 0;
  for (const keypoint& kp : found) {
    const uint64_t n = kp.labels.size();
    // A key is written only whole; a list only with one byte of the array
    // left after it.
    unsigned char* key = storedvector(keys, k, 16);
    if (!key) return -1;
    if (offset + n + 1 >= lists->count) return -1;
    unsigned char* list = storedvector(lists, offset, n + 1);
    if (!list) return -1;

    const float values[4] = {kp.x, kp.y, kp.z, float(std::sqrt(double(kp.r2)))};
    std::memcpy(key, values, sizeof values);
    ++k;
    list[0] = uint8_t(n);
    for (uint64_t m = 0; m < n; ++m) list[1 + m] = uint8_t(kp.labels[m]);
    total += n;
    offset += n + 1;
  }
  return total >= labellimit ? -1 : int32_t(k);
}

}  // namespace

int32_t findkeypoints(const vesseltree& tree, float radius, const float* spacing,
                      const scalararray3d* volume, const scalararray* keys,
                      const scalararray* lists) noexcept {
  if (tree.nodes.empty()) return 0;
  try {
    keypointcontext context{{}, volume, {spacing[0], spacing[1], spacing[2]}};
    visitnodes(tree, 0, collectkeypoints, &context);

    // Each pass that merges shortens the list, so the passes end.
    std::vector<keypoint> merged;
    std::vector<keypoint>* from = &context.keypoints;
    std::vector<keypoint>* to = &merged;
    while (mergekeypoints(*to, *from, radius, spacing) != 0) std::swap(from, to);
    if (to->empty()) return 0;
    return writekeypoints(*to, keys, lists);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

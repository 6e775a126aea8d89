// The label of the nearest labelled voxel, searched in boxes that double
// until one is found or a box spans the whole volume.
#include <algorithm>
#include <cstdlib>

#include "floattoint.h"
#include "keypoint.h"
#include "labelvolume.h"

namespace {

constexpr uint32_t farthest = 0xFFFFFF;  // no voxel at this squared distance or more is taken
// An axis distance from which the square alone reaches `farthest`: squares
// are capped there, so that sums of them cannot wrap.
constexpr int64_t capdistance = 4096;

uint32_t cappedsquare(int64_t d) {
  const int64_t a = std::min<int64_t>(std::llabs(d), capdistance);
  return uint32_t(a * a);
}

}  // namespace

uint32_t nearestlabel(const float* point, const keypointcontext& context) {
  const labelvolume volume = openlabelvolume(context.volume);
  // Out-of-range and NaN coordinates truncate as the x86 conversion does.
  const int32_t c[3] = {truncint32(point[0]), truncint32(point[1]), truncint32(point[2])};
  const uint32_t centre = uint32_t(rowindex(volume, uint32_t(c[1]), uint32_t(c[2])) + uint32_t(c[0]));
  if (const unsigned char* label = voxelat(volume, centre); label && *label) return *label;

  for (int64_t radius = 4, previous = 0;; previous = radius, radius *= 2) {
    // Past this radius no voxel nearer than `farthest` is left unexamined.
    if (previous >= capdistance) return 0;
    const uint32_t previous2 = uint32_t(previous * previous);
    boxrange box[3];
    bool whole = true;
    for (int a = 0; a < 3; ++a) {
      box[a] = searchrange(c[a], radius, volume.size[a]);
      whole = whole && box[a].lo == 0 && box[a].hi == volume.size[a];
    }
    cuttoexisting(volume, box);
    uint32_t best = farthest, found = 0;
    for (int64_t z = box[2].lo; z < box[2].hi; ++z) {
      const uint32_t dz2 = cappedsquare(c[2] - z);
      if (dz2 >= best) continue;  // no voxel of this slice can be nearer
      for (int64_t y = box[1].lo; y < box[1].hi; ++y) {
        const uint32_t dzy2 = dz2 + cappedsquare(c[1] - y);
        if (dzy2 >= best) continue;
        const uint64_t row = rowindex(volume, uint64_t(y), uint64_t(z));
        for (int64_t x = box[0].lo; x < box[0].hi; ++x) {
          const uint32_t d2 = dzy2 + cappedsquare(c[0] - x);
          if (!(d2 > previous2 && d2 < best)) continue;
          const unsigned char* label = voxelat(volume, row + uint64_t(x));
          if (label && *label) {
            best = d2;
            found = *label;
          }
        }
      }
    }
    if (found) return found;
    if (whole) return 0;
  }
}

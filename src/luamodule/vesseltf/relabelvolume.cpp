/*
 * Walks the keys and their label lists in step, finishing one key's sphere before the next. A list
 * is a count byte followed by that many label bytes, and lists lie back to back, so each one's
 * start depends on the counts before it. Entry m of a list stands for both the new voxel value
 * base + running + m and the record running + m, which ties the volume to the mapping. Voxels
 * change in place, so a later key meets the labels written by earlier ones.
 */
#include "relabelvolume.h"

#include <cmath>
#include <cstring>

#include "floattoint.h"
#include "labelvolume.h"
#include "recordstorage.h"
#include "squareddistance.h"

namespace {

// Half the box size along one axis: ceil(R / s) + 1. The quotient is held
// within +-2^33 first, beyond which the box covers any volume anyway.
int64_t halfsize(float radius, float spacing) {
  // Radius 5 at spacing 2 gives 2.5, rounded up to 3, plus 1 is 4 voxels; the extra one covers the
  // fraction lost when the centre is truncated.
  const float q = radius / spacing;
  const double bound = 8589934592.0;
  return int64_t(std::ceil(std::fmax(-bound, std::fmin(double(q), bound)))) + 1;
}

// Gives the voxels of the key's box that lie inside its sphere and carry
// one of the labels new labels first + m (m the label's place).
void relabelsphere(const labelvolume& volume, const float* centre, float radius, float radius2,
                   const float* world, const float* spacing, const unsigned char* labels,
                   uint32_t n, uint64_t first) {
  // Written as a negated test so that a NaN spacing is refused along with zero and negative ones.
  for (int a = 0; a < 3; ++a)
    if (!(spacing[a] > 0)) return;
  if (!std::isfinite(radius) || !std::isfinite(centre[0]) || !std::isfinite(centre[1]) ||
      !std::isfinite(centre[2]))
    return;
  boxrange box[3];
  for (int a = 0; a < 3; ++a)
    box[a] = searchrange(truncint32(centre[a]), halfsize(radius, spacing[a]), volume.size[a]);
  cuttoexisting(volume, box);

  for (int64_t vz = box[2].lo; vz < box[2].hi; ++vz) {
    const float dz = world[2] - float(vz) * spacing[2];
    for (int64_t vy = box[1].lo; vy < box[1].hi; ++vy) {
      const float dy = world[1] - float(vy) * spacing[1];
      const uint64_t row = rowindex(volume, uint64_t(vy), uint64_t(vz));
      for (int64_t vx = box[0].lo; vx < box[0].hi; ++vx) {
        const float dx = world[0] - float(vx) * spacing[0];
        // A voxel exactly on the radius stays outside.
        if (!(squaredlength(dx, dy, dz) < radius2)) continue;
        unsigned char* voxel = voxelat(volume, row + uint64_t(vx));
        // Zero voxels keep their value even if the list names label 0.
        if (!voxel || !*voxel) continue;
        // For a label listed twice the first place wins.
        const unsigned char* place = static_cast<const unsigned char*>(std::memchr(labels, *voxel, n));
        // Only the low 8 bits are kept: first 254 with place 3 gives 257, stored as 1.
        if (place) *voxel = uint8_t(first + uint64_t(place - labels));
      }
    }
  }
}

}  // namespace

void relabelvolume(int32_t base, int32_t keyoffset, float margin, const float* spacing,
                   const scalararray3d* volume, const scalararray* keys,
                   const scalararray* lists, const scalararray* out) noexcept {
  const labelvolume labels = openlabelvolume(volume);
  // The lists are read as consecutive bytes from the start of the array.
  const unsigned char* listbytes = storedvector(lists, 0, 0);
  const uint64_t listend = listbytes ? storagebytes(lists) : 0;
  uint64_t running = 0, position = 0;
  for (uint32_t k = 0; k < keys->count; ++k) {
    unsigned char* key = storedvector(keys, k, 16);
    if (!key || position >= listend) return;
    const uint32_t n = listbytes[position];
    // A count of 3 at position 0 needs bytes 0 to 3, and the next list starts at 4.
    if (position + 1 + n > listend) return;
    const unsigned char* list = listbytes + position + 1;

    float values[4];
    std::memcpy(values, key, sizeof values);
    const float radius = values[3] + margin;
    const float radius2 = radius * radius;
    const float world[3] = {values[0] * spacing[0], values[1] * spacing[1], values[2] * spacing[2]};
    relabelsphere(labels, values, radius, radius2, world, spacing, list, n,
                  uint64_t(uint32_t(base)) + running);

    const float rewritten[4] = {world[0], world[1], world[2], 1.0f / radius};
    std::memcpy(key, rewritten, sizeof rewritten);
    for (uint32_t m = 0; m < n; ++m) {
      unsigned char* record = storedvector(out, running + m, 3);
      // Skips the record only; the voxels are already relabelled and the numbering still advances
      // by n.
      if (!record) continue;
      record[0] = uint8_t(list[m] - 1u);
      record[1] = uint8_t(k + uint32_t(keyoffset));
      record[2] = uint8_t(k);
    }
    running += n;
    position += n + 1;
  }
}

// The label of the nearest labelled voxel, searched in boxes that double
// until one is found or a box spans the whole volume.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "floattoint.h"
#include "keypoint.h"
#include "labelvolume.h"

namespace {

constexpr uint32_t farthest = 0xFFFFFF;  // no voxel at this squared distance or more is taken
// An axis distance from which the square alone reaches `farthest`: squares
// are capped there, so that sums of them cannot wrap.
constexpr int64_t capdistance = 4096;
// Boxes of more voxels than this go block by block, skipping empty blocks,
// once the blocks are known.
constexpr int64_t smallbox = 512;

uint32_t cappedsquare(int64_t d) {
  const int64_t a = std::min<int64_t>(std::llabs(d), capdistance);
  return uint32_t(a * a);
}

// The labelled voxel a round has chosen so far: the nearest, and of equally
// near ones the first in z, y, x order (the lowest index), whatever order
// the voxels are examined in.
struct roundbest {
  uint32_t d2 = farthest;
  uint64_t index = UINT64_MAX;
  uint32_t label = 0;
};

// Examines the voxels of a region of the round's box: a labelled one beyond
// the previous round's radius replaces best when it is nearer, or as near
// and earlier.
void scanregion(const labelvolume& volume, const int32_t c[3], const boxrange region[3],
                uint32_t previous2, roundbest& best) {
  for (int64_t z = region[2].lo; z < region[2].hi; ++z) {
    const uint32_t dz2 = cappedsquare(c[2] - z);
    if (dz2 > best.d2) continue;  // no voxel of this slice can be nearer
    for (int64_t y = region[1].lo; y < region[1].hi; ++y) {
      const uint32_t dzy2 = dz2 + cappedsquare(c[1] - y);
      if (dzy2 > best.d2) continue;
      const uint64_t row = rowindex(volume, uint64_t(y), uint64_t(z));
      for (int64_t x = region[0].lo; x < region[0].hi; ++x) {
        const uint32_t d2 = dzy2 + cappedsquare(c[0] - x);
        if (d2 <= previous2 || d2 > best.d2) continue;
        const uint64_t index = row + uint64_t(x);
        if (d2 == best.d2 && (best.label == 0 || index > best.index)) continue;
        const unsigned char* label = voxelat(volume, index);
        if (label && *label) best = {d2, index, *label};
      }
    }
  }
}

// The smallest capped square of the distances from c to lo .. hi - 1.
uint32_t nearestsquare(int64_t c, int64_t lo, int64_t hi) {
  return c < lo ? cappedsquare(lo - c) : c >= hi ? cappedsquare(c - (hi - 1)) : 0;
}

// The part of the volume whose voxels can have a byte.
void existingpart(const labelvolume& volume, boxrange whole[3]) {
  for (int a = 0; a < 3; ++a) whole[a] = {0, volume.size[a]};
  cuttoexisting(volume, whole);
}

int64_t voxelsof(const boxrange box[3]) {
  int64_t voxels = 1;
  for (int a = 0; a < 3; ++a) voxels *= std::max<int64_t>(box[a].hi - box[a].lo, 0);
  return voxels;
}

// Marks the blocks of the existing part of the volume that hold a nonzero
// voxel: one pass over the volume. Without memory for it the blocks stay
// unknown and the boxes are examined voxel by voxel.
void buildblocks(const labelvolume& volume, labelblocks& blocks) {
  blocks.tried = true;
  boxrange whole[3];
  existingpart(volume, whole);
  const int64_t edge = labelblocks::edge;
  for (int a = 0; a < 3; ++a) blocks.count[a] = (std::max<int64_t>(whole[a].hi, 0) + edge - 1) / edge;
  try {
    blocks.occupied.assign(size_t(blocks.count[0] * blocks.count[1] * blocks.count[2]), 0);
  } catch (const std::bad_alloc&) {
    blocks.occupied.clear();
    return;
  }
  const int64_t sizex = whole[0].hi;
  for (int64_t z = 0; z < whole[2].hi; ++z)
    for (int64_t y = 0; y < whole[1].hi; ++y) {
      uint8_t* marks = blocks.occupied.data() + ((z / edge) * blocks.count[1] + y / edge) * blocks.count[0];
      const uint64_t row = rowindex(volume, uint64_t(y), uint64_t(z));
      int64_t x = 0;
      if (volume.step == 1 && row + uint64_t(sizex) <= volume.readable) {
        // Packed voxels, all with their byte: sixteen at a time, two blocks.
        const unsigned char* bytes = volume.data + row;
        for (; x + 16 <= sizex; x += 16) {
          const int zero = _mm_movemask_epi8(_mm_cmpeq_epi8(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x)), _mm_setzero_si128()));
          if (zero == 0xFFFF) continue;
          marks[x / edge] |= (zero & 0xFF) != 0xFF;
          marks[x / edge + 1] |= (zero >> 8) != 0xFF;
        }
      }
      for (; x < sizex; ++x) {
        const unsigned char* label = voxelat(volume, row + uint64_t(x));
        if (label && *label) marks[x / edge] = 1;
      }
    }
}

// Examines the box block by block, skipping the blocks that hold no label
// and those that lie wholly farther than the best so far.
void scanblocks(const labelvolume& volume, const labelblocks& blocks, const int32_t c[3],
                const boxrange box[3], uint32_t previous2, roundbest& best) {
  const int64_t edge = labelblocks::edge;
  int64_t first[3], last[3];
  for (int a = 0; a < 3; ++a) {
    first[a] = box[a].lo / edge;
    last[a] = std::min((box[a].hi - 1) / edge, blocks.count[a] - 1);
  }
  for (int64_t bz = first[2]; bz <= last[2]; ++bz) {
    const boxrange zrange = {std::max(box[2].lo, bz * edge), std::min(box[2].hi, (bz + 1) * edge)};
    const uint32_t dz2 = nearestsquare(c[2], zrange.lo, zrange.hi);
    if (dz2 > best.d2) continue;
    for (int64_t by = first[1]; by <= last[1]; ++by) {
      const boxrange yrange = {std::max(box[1].lo, by * edge), std::min(box[1].hi, (by + 1) * edge)};
      const uint32_t dzy2 = dz2 + nearestsquare(c[1], yrange.lo, yrange.hi);
      if (dzy2 > best.d2) continue;
      const uint8_t* marks = blocks.occupied.data() + (bz * blocks.count[1] + by) * blocks.count[0];
      for (int64_t bx = first[0]; bx <= last[0]; ++bx) {
        const void* next = std::memchr(marks + bx, 1, size_t(last[0] + 1 - bx));
        if (!next) break;
        bx = static_cast<const uint8_t*>(next) - marks;
        const boxrange region[3] = {
            {std::max(box[0].lo, bx * edge), std::min(box[0].hi, (bx + 1) * edge)}, yrange, zrange};
        if (dzy2 + nearestsquare(c[0], region[0].lo, region[0].hi) > best.d2) continue;
        scanregion(volume, c, region, previous2, best);
      }
    }
  }
}

}  // namespace

uint32_t nearestlabel(const float* point, const keypointcontext& context) {
  const labelvolume volume = openlabelvolume(context.volume);
  // Out-of-range and NaN coordinates truncate as the x86 conversion does.
  const int32_t c[3] = {truncint32(point[0]), truncint32(point[1]), truncint32(point[2])};
  const uint32_t centre = uint32_t(rowindex(volume, uint32_t(c[1]), uint32_t(c[2])) + uint32_t(c[0]));
  if (const unsigned char* label = voxelat(volume, centre); label && *label) return *label;

  labelblocks& blocks = context.blocks;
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
    roundbest best;
    const int64_t voxels = voxelsof(box);
    if (!blocks.tried && voxels > smallbox) {
      // Once the searches would have examined a part of the volume one by
      // one, a pass over all of it pays.
      boxrange whole[3];
      existingpart(volume, whole);
      if (blocks.examined + voxels > voxelsof(whole) / 16) buildblocks(volume, blocks);
    }
    if (voxels > smallbox && !blocks.occupied.empty()) {
      scanblocks(volume, blocks, c, box, previous2, best);
    } else {
      scanregion(volume, c, box, previous2, best);
      blocks.examined += voxels;
    }
    if (best.label) return best.label;
    if (whole) return 0;
  }
}

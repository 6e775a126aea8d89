// The host's label volume as the keypoint search and the relabelling see
// it: one byte per voxel at the address `vectorptr3d` gives, 0 for none.
#pragma once

#include <algorithm>
#include <cstdint>

#include "contscalararray.h"
#include "recordstorage.h"

struct labelvolume {
  unsigned char* data;
  uint64_t step;      // bytes from one voxel to the next
  uint32_t readable;  // voxels below this index have their byte in the storage
  uint32_t size[3];   // sizex, sizey, sizez
};

inline labelvolume openlabelvolume(const scalararray3d* volume) {
  const scalararray* array = &volume->array;
  const uint64_t bytes = storagebytes(array);
  const uint64_t step = vectorbytes(array);
  uint64_t readable = 0;
  if (bytes > 0) readable = step == 0 ? array->count : (bytes - 1) / step + 1;
  return {static_cast<unsigned char*>(array->data), step,
          uint32_t(std::min<uint64_t>(readable, array->count)),
          {volume->sizex, volume->sizey, volume->sizez}};
}

// The index (z * sizey + y) * sizex of the row (y, z) in 64-bit
// arithmetic: exact inside a box cut by cuttoexisting; its low 32 bits
// plus x are the index `vectorptr3d` forms for any (x, y, z).
inline uint64_t rowindex(const labelvolume& volume, uint64_t y, uint64_t z) {
  return (z * volume.size[1] + y) * volume.size[0];
}

// The voxel's byte, or null for an index with no voxel.
inline unsigned char* voxelat(const labelvolume& volume, uint64_t index) {
  return index < volume.readable ? volume.data + index * volume.step : nullptr;
}

// One axis of a search box around voxel c: 2h voxels from max(c - h, 0),
// cut at the far side; voxels lo to hi - 1, none when hi <= lo. h is kept
// within +-2^34, so nothing here wraps.
struct boxrange {
  int64_t lo;
  int64_t hi;
};
inline boxrange searchrange(int64_t c, int64_t h, uint32_t size) {
  const int64_t lo = std::max<int64_t>(c - h, 0);
  return {lo, std::min<int64_t>(lo + 2 * h, size)};
}

// Cuts a box (voxels from 0 up) to the voxels whose index, taken without
// wrapping, can lie below `readable`; the others have no byte. Sizes that
// promise more voxels than the array holds then cost no more than about
// twice the array's voxels, and no index of the box wraps to a voxel that
// is not its own. A size of 0 leaves no voxel at all: the box is then
// emptied on the later axes too, whose rows and slices the scans would
// otherwise walk one by one, up to 2^32 of each.
inline void cuttoexisting(const labelvolume& volume, boxrange box[3]) {
  auto cut = [](boxrange& range, uint64_t readable, uint64_t step) {
    if (step == 0) {  // the box is empty along an earlier axis
      range.hi = range.lo;
      return;
    }
    const uint64_t end = readable / step + (readable % step != 0);
    range.hi = std::min<int64_t>(range.hi, int64_t(end));
  };
  cut(box[0], volume.readable, 1);
  cut(box[1], volume.readable, volume.size[0]);
  cut(box[2], volume.readable, uint64_t(volume.size[0]) * volume.size[1]);
}

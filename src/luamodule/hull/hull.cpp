#include "hull.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

const uint8_t hullcornertable[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {0, 1, 0}, {0, 1, 1},
};

const uint8_t hullfacetable[12][4] = {
    {1, 4, 5, 2}, {4, 6, 7, 5}, {3, 2, 5, 7}, {6, 0, 3, 7}, {0, 1, 2, 3}, {6, 4, 1, 0},
    {2, 5, 4, 1}, {5, 7, 6, 4}, {7, 5, 2, 3}, {7, 3, 0, 6}, {3, 2, 1, 0}, {0, 1, 4, 6},
};

// Bit 8: the cell's block is occupied; bits 4, 2, 1: it differs from its
// neighbour in +z, +y, +x. An occupied block shows its own sides (faces 0
// to 2), an empty one the reversed sides of its occupied neighbours.
const int8_t hullcasetable[16][4] = {
    {-1, -1, -1, -1}, {6, -1, -1, -1}, {7, -1, -1, -1}, {6, 7, -1, -1},
    {8, -1, -1, -1},  {6, 8, -1, -1},  {7, 8, -1, -1},  {6, 7, 8, -1},
    {-1, -1, -1, -1}, {0, -1, -1, -1}, {1, -1, -1, -1}, {0, 1, -1, -1},
    {2, -1, -1, -1},  {0, 2, -1, -1},  {1, 2, -1, -1},  {0, 1, 2, -1},
};

namespace {

constexpr uint32_t vertexlimit = 65536;  // indices are 16-bit

// Zeroed storage for count elements of size bytes, or null.
void* allocatezeroed(uint64_t count, size_t size) {
  if (count > SIZE_MAX / size) return nullptr;
  return std::calloc(static_cast<size_t>(count), size);
}

// The first of count voxels, step bytes apart, with a nonzero first byte,
// or count when there is none. Packed bytes are tested 64, then eight at a
// time.
int64_t firstoccupied(const uint8_t* p, int64_t count, int64_t step) {
  int64_t i = 0;
  if (step == 1) {
    const __m128i zero = _mm_setzero_si128();
    for (; i + 64 <= count; i += 64) {
      const __m128i* q = reinterpret_cast<const __m128i*>(p + i);
      const __m128i a = _mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1));
      const __m128i b = _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, b), zero)) != 0xFFFF) break;
    }
    for (; i + 8 <= count; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word != 0) return i + __builtin_ctzll(word) / 8;  // little-endian: the lowest byte first
    }
  }
  for (; i < count; ++i)
    if (p[i * step] != 0) return i;
  return count;
}

// Whether any of count bytes is nonzero; for the short rows of an
// occupancy slice.
bool anyset(const uint8_t* p, int64_t count) {
  uint64_t any = 0;
  for (; count >= 8; count -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    any |= word;
  }
  for (; count > 0; --count) any |= *p++;
  return any != 0;
}

}  // namespace

void hullstate::hullinit(void* vertexbegin, void* vertexend, int32_t stride, void* indexbegin,
                         void* indexend) {
  const uintptr_t vb = reinterpret_cast<uintptr_t>(vertexbegin);
  const uintptr_t ve = reinterpret_cast<uintptr_t>(vertexend);
  const uintptr_t ib = reinterpret_cast<uintptr_t>(indexbegin);
  const uintptr_t ie = reinterpret_cast<uintptr_t>(indexend);
  if (stride < 1 || ve < vb || ie < ib) {
    hulldropbuffers();
    return;
  }
  // A vertex counts only when its three floats lie inside the buffer, which
  // whole strides alone do not ensure for strides of 1 and 2.
  const uint64_t floats = (ve - vb) / 4;
  uint64_t vertices = floats / uint32_t(stride);
  const uint64_t fitting = floats >= 3 ? (floats - 3) / uint32_t(stride) + 1 : 0;
  if (fitting < vertices) vertices = fitting;
  vertexbuffer = static_cast<float*>(vertexbegin);
  maxvertices = static_cast<uint32_t>(vertices < vertexlimit ? vertices : vertexlimit);
  vertexstride = uint32_t(stride);
  const uint64_t indices = (ie - ib) / 2;
  indexbuffer = static_cast<uint16_t*>(indexbegin);
  maxindices = static_cast<uint32_t>(indices < UINT32_MAX ? indices : UINT32_MAX);
}

void hullstate::hulldropbuffers() {
  vertexbuffer = nullptr;
  indexbuffer = nullptr;
  maxvertices = 0;
  maxindices = 0;
  vertexstride = 0;
}

uint32_t hullstate::hullsetup(const void* volume, int32_t bytes, int32_t sizex, int32_t sizey,
                              int32_t sizez) {
  volumesize[0] = sizex;
  volumesize[1] = sizey;
  volumesize[2] = sizez;
  bytespervoxel = bytes;
  voxels = static_cast<const uint8_t*>(volume);
  const int32_t b = blocksize;
  for (int axis = 0; axis < 3; ++axis) {
    const int32_t s = volumesize[axis];
    const int32_t r = s % b;
    const int32_t nb = s / b + (r > 0 ? 1 : 0);
    blockcount[axis] = nb;
    invblockcount[axis] = static_cast<float>(1.0 / double(nb));
    edgefraction[axis] =
        r > 0 ? static_cast<float>((double(b - r) / double(b)) * double(invblockcount[axis]))
              : 0.0f;
    edgescale[axis] = static_cast<float>(
        1.0 / (double(nb) * double(invblockcount[axis]) - double(edgefraction[axis])));
  }
  currentslice = 1;
  const uint64_t slicebytes = (uint64_t(blockcount[0]) + 2) * (uint64_t(blockcount[1]) + 2);
  const uint64_t planeentries = (uint64_t(blockcount[0]) + 1) * (uint64_t(blockcount[1]) + 1);
  for (int s = 0; s < 2; ++s) {
    occupancy[s] = static_cast<uint8_t*>(allocatezeroed(slicebytes, 1));
    vertexgrid[s] = static_cast<uint32_t*>(allocatezeroed(planeentries, 4));
  }
  vertexcursor = vertexbuffer;
  indexcursor = indexbuffer;
  vertexcount = 0;
  indexcount = 0;
  return occupancy[0] && occupancy[1] && vertexgrid[0] && vertexgrid[1] ? 1 : 0;
}

uint32_t hullstate::hullmake(const void* volume, int32_t bytes, int32_t sizex, int32_t sizey,
                             int32_t sizez, uint32_t* vertexcountout, uint32_t* indexcountout) {
  if (!vertexbuffer || !indexbuffer || !volume) return 0;
  if (blocksize < 1 || bytes < 1 || sizex < 0 || sizey < 0 || sizez < 0) return 0;
  if (sizex == 0 || sizey == 0 || sizez == 0) {
    // No voxels, no blocks: an empty mesh, and no block count to divide by.
    vertexcursor = vertexbuffer;
    indexcursor = indexbuffer;
    vertexcount = 0;
    indexcount = 0;
    *vertexcountout = 0;
    *indexcountout = 0;
    return 1;
  }
  if (!hullsetup(volume, bytes, sizex, sizey, sizez)) {
    hullrelease();
    return 0;
  }
  const int32_t nbz = blockcount[2];
  for (int32_t k = 0; k < nbz; ++k) {
    hullclassify(k);
    if (!hullemit(k)) {
      hullrelease();
      return 0;
    }
    currentslice = 1 - currentslice;
  }
  // The empty block slice beyond the volume closes the top.
  std::memset(occupancy[currentslice], 0,
              (size_t(blockcount[0]) + 2) * (size_t(blockcount[1]) + 2));
  if (!hullemit(nbz)) {
    hullrelease();
    return 0;
  }
  *vertexcountout = vertexcount;
  *indexcountout = indexcount;
  hullrelease();
  return 1;
}

// Each block is scanned z, then y, then x, and no further once a nonzero
// byte is found. The scans of a block slice are interleaved row of voxels
// by row of voxels, so that the slice is read in address order.
void hullstate::hullclassify(int32_t k) {
  const int64_t b = blocksize;
  const int64_t nbx = blockcount[0], nby = blockcount[1];
  const int64_t sx = volumesize[0], sy = volumesize[1], sz = volumesize[2];
  const int64_t step = bytespervoxel;
  const int64_t z0 = b * k, z1 = z0 + b < sz ? z0 + b : sz;
  uint8_t* const slice = occupancy[currentslice];
  std::memset(slice, 0, size_t(nbx + 2) * size_t(nby + 2));
  const auto blockrow = [&](int64_t by) { return slice + (by + 1) * (nbx + 2) + 1; };
  const auto rowstart = [&](int64_t z, int64_t y) {
    return voxels + (uint64_t(z * sy + y) * uint64_t(sx)) * uint64_t(step);
  };
  // The blocks of one voxel row that are still empty: each run of them is
  // tested as one span; the block of its first nonzero voxel is occupied,
  // those before it are not, and the rest of the run is tested again.
  // Whether a block became occupied.
  const auto classifyrow = [&](const uint8_t* row, uint8_t* blocks) {
    bool found = false;
    for (int64_t bx = 0; bx < nbx;) {
      if (blocks[bx]) {
        ++bx;
        continue;
      }
      int64_t end = bx + 1;
      while (end < nbx && !blocks[end]) ++end;
      const int64_t x0 = b * bx, x1 = b * end < sx ? b * end : sx;
      const int64_t first = firstoccupied(row + uint64_t(x0) * uint64_t(step), x1 - x0, step);
      if (first == x1 - x0) {
        bx = end;
        continue;
      }
      bx += first / b;
      blocks[bx++] = 1;
      found = true;
    }
    return found;
  };
  bool anyoccupied = false;  // whether a block of the slice is occupied yet
  for (int64_t z = z0; z < z1; ++z) {
    int64_t y = 0;  // rows before y of this plane are known to be empty
    if (!anyoccupied) {
      // Nothing found yet: the rest of the slice's planes lie back to back
      // and are tested as one span, up to its first nonzero voxel.
      const int64_t plane = sx * sy, span = plane * (z1 - z);
      const int64_t first = firstoccupied(rowstart(z, 0), span, step);
      if (first == span) return;
      z += first / plane;
      y = first % plane / sx;
    }
    for (int64_t by = y / b; by < nby;) {
      // Block rows none of whose blocks is occupied yet: their voxel rows
      // of this plane lie back to back and are tested as one span, which
      // in the mostly empty volumes a hull is made of is nearly always
      // empty; the rows before its first nonzero voxel are skipped.
      int64_t end = by;
      while (end < nby && !anyset(blockrow(end), nbx)) ++end;
      if (y < b * by) y = b * by;
      if (end > by) {
        const int64_t y1 = b * end < sy ? b * end : sy, span = (y1 - y) * sx;
        const int64_t first = firstoccupied(rowstart(z, y), span, step);
        if (first == span) {
          by = end;
          continue;
        }
        y += first / sx;
        by = y / b;
      }
      for (const int64_t yend = b * (by + 1) < sy ? b * (by + 1) : sy; y < yend; ++y)
        anyoccupied |= classifyrow(rowstart(z, y), blockrow(by));
      ++by;
    }
  }
}

// Corner c of an axis: c * B / size, and 1.0 for the far corner, so that a
// partial last block ends on the volume's boundary.
float hullstate::cornerposition(int axis, int64_t c) const {
  const double e = c == blockcount[axis] ? 1.0 : 0.0;
  return static_cast<float>((double(c) * double(invblockcount[axis]) -
                             e * double(edgefraction[axis])) *
                            double(edgescale[axis]));
}

void hullstate::writevertex(int64_t cx, int64_t cy, int64_t cz) {
  const float position[3] = {cornerposition(0, cx), cornerposition(1, cy), cornerposition(2, cz)};
  // The host's buffers need not be aligned for floats.
  std::memcpy(vertexcursor, position, sizeof position);
  vertexcursor += vertexstride;
}

uint32_t hullstate::hullemit(int32_t k) {
  const int64_t nbx = blockcount[0], nby = blockcount[1];
  const int64_t slicerow = nbx + 2, planerow = nbx + 1;
  const uint8_t* older = occupancy[1 - currentslice];
  const uint8_t* newer = occupancy[currentslice];
  // Indexed by dz: the plane cz = k - 1 kept from the previous step, and cz = k.
  uint32_t* const planes[2] = {vertexgrid[1 - currentslice], vertexgrid[currentslice]};
  std::memset(planes[1], 0, size_t(planerow) * (size_t(nby) + 1) * 4);
  for (int64_t j = 0; j <= nby; ++j)
    for (int64_t i = 0; i <= nbx; ++i) {
      // Block b = (i - 1, j - 1) of slice k - 1 against its +z, +y, +x neighbours.
      const int64_t at = j * slicerow + i;
      const uint8_t b = older[at];
      const int code = 8 * (b != 0) + 4 * (b != newer[at]) + 2 * (b != older[at + slicerow]) +
                       (b != older[at + 1]);
      if (code == 0) continue;
      if (uint64_t(vertexcount) + 6 > maxvertices || uint64_t(indexcount) + 12 > maxindices)
        return 0;
      for (int f = 0; f < 4 && hullcasetable[code][f] >= 0; ++f)
        for (uint8_t corner : hullfacetable[hullcasetable[code][f]]) {
          const uint8_t* d = hullcornertable[corner];
          const int64_t cx = i - 1 + d[0], cy = j - 1 + d[1];
          uint32_t& entry = planes[d[2]][cy * planerow + cx];
          if (entry == 0) {
            writevertex(cx, cy, int64_t(k) - 1 + d[2]);
            entry = ++vertexcount;
          }
          const uint16_t index = static_cast<uint16_t>(entry - 1);
          std::memcpy(indexcursor, &index, 2);
          ++indexcursor;
          ++indexcount;
        }
    }
  return 1;
}

void hullstate::hullrelease() {
  for (int s = 0; s < 2; ++s) {
    std::free(occupancy[s]);
    std::free(vertexgrid[s]);
    occupancy[s] = nullptr;
    vertexgrid[s] = nullptr;
  }
  voxels = nullptr;
}

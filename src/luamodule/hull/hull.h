// The hull generator: a closed quad mesh around the occupied blocks of a
// byte volume, written into host vertex and index buffers.
//
// The volume is cut into cubic blocks of `blocksize` voxels; a block is
// occupied when the first byte of any of its voxels is nonzero. Every face
// between an occupied and an empty block (the outside counts as empty)
// becomes one quad, facing out of the occupied region. Vertices are
// normalised volume coordinates (0 to 1 per axis); corners shared by
// several quads are written once. The generator walks the volume one
// block slice at a time and keeps only two slices of occupancy and two
// planes of corners, so its memory grows with the block grid only.
#pragma once

#include <cstdint>

// Corners of a block as offsets (dx, dy, dz).
extern const uint8_t hullcornertable[8][3];
// A quad as four corners of hullcornertable, in winding order. Faces 0 to
// 5 face +x, +y, +z, -x, -y, -z; faces 6 to 11 are faces 0 to 5 reversed.
extern const uint8_t hullfacetable[12][4];
// The faces emitted for each cell code; -1 ends a row.
extern const int8_t hullcasetable[16][4];

// The generator's settings and the scratch of the make in progress. The
// module holds one for the whole process.
struct hullstate {
  int32_t blocksize = 8;
  uint32_t maxvertices = 0;
  float* vertexbuffer = nullptr;
  uint32_t vertexstride = 0;  // floats from one vertex to the next
  uint32_t maxindices = 0;
  uint16_t* indexbuffer = nullptr;
  int32_t volumesize[3] = {0, 0, 0};
  int32_t bytespervoxel = 0;
  const uint8_t* voxels = nullptr;  // only during a make
  int32_t blockcount[3] = {0, 0, 0};
  int32_t currentslice = 0;  // which occupancy slice and corner plane is newer
  // Two block slices of (nbx + 2) * (nby + 2) bytes, with an empty border.
  uint8_t* occupancy[2] = {nullptr, nullptr};
  // Two corner planes of (nbx + 1) * (nby + 1) entries: vertex index + 1,
  // or 0 while the corner has no vertex.
  uint32_t* vertexgrid[2] = {nullptr, nullptr};
  float invblockcount[3] = {0, 0, 0};
  float edgefraction[3] = {0, 0, 0};  // part of the last block beyond the volume
  float edgescale[3] = {0, 0, 0};     // maps the volume's extent onto 0 to 1
  float* vertexcursor = nullptr;
  uint16_t* indexcursor = nullptr;
  uint32_t vertexcount = 0;
  uint32_t indexcount = 0;

  hullstate() = default;
  hullstate(const hullstate&) = delete;
  hullstate& operator=(const hullstate&) = delete;
  ~hullstate() { hullrelease(); }

  // Takes the buffers for the following makes. A stride below 1 or an end
  // below its begin leaves the generator without buffers.
  void hullinit(void* vertexbegin, void* vertexend, int32_t stride, void* indexbegin,
                void* indexend);
  // Leaves the generator without buffers: makes fail until the next init.
  void hulldropbuffers();
  // Meshes one volume with the current blocksize: 1 with the counts given
  // out, 0 when refused, out of room or out of memory.
  uint32_t hullmake(const void* volume, int32_t bytespervoxel, int32_t sizex, int32_t sizey,
                    int32_t sizez, uint32_t* vertexcountout, uint32_t* indexcountout);
  // Prepares one make: 1, or 0 when the scratch arrays cannot be had.
  uint32_t hullsetup(const void* volume, int32_t bytespervoxel, int32_t sizex, int32_t sizey,
                     int32_t sizez);
  // Fills the newer occupancy slice with block slice k.
  void hullclassify(int32_t k);
  // Emits the quads between block slices k - 1 and k: 1, or 0 when the
  // buffers are full.
  uint32_t hullemit(int32_t k);
  void hullrelease();

 private:
  float cornerposition(int axis, int64_t c) const;
  void writevertex(int64_t cx, int64_t cy, int64_t cz);
};

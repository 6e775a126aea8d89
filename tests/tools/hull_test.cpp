// The hull state: buffers and capacities, exact vertex positions, the
// release of its scratch, and volumes addressed beyond 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "hullrun.h"
#include "reservedbytes.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator aborts on impossible sizes unless it is told to
// fail as the C heap does.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// A volume of one voxel at (1, 2, 3) in 8 x 8 x 8: one block, 8 vertices,
// 24 indices.
bytevolume onevoxel() {
  bytevolume volume(8, 8, 8);
  volume.at(1, 2, 3) = 1;
  return volume;
}

TEST(HullState, AtLoadHasBlockSizeEightAndNoBuffers) {
  hullstate state;
  EXPECT_EQ(state.blocksize, 8);
  EXPECT_EQ(state.vertexbuffer, nullptr);
  EXPECT_EQ(state.indexbuffer, nullptr);
  bytevolume volume = onevoxel();
  uint32_t vertexcount = 77, indexcount = 77;
  EXPECT_EQ(state.hullmake(volume.bytes.data(), 1, 8, 8, 8, &vertexcount, &indexcount), 0u);
  EXPECT_EQ(vertexcount, 77u);
  EXPECT_EQ(indexcount, 77u);

  // With buffers, a null volume is refused as well.
  std::vector<float> vertices(3 * 64);
  std::vector<uint16_t> indices(64);
  state.hullinit(vertices.data(), vertices.data() + vertices.size(), 3, indices.data(),
                 indices.data() + indices.size());
  EXPECT_EQ(state.hullmake(nullptr, 1, 8, 8, 8, &vertexcount, &indexcount), 0u);
  EXPECT_EQ(state.hullmake(volume.bytes.data(), 1, 8, 8, 8, &vertexcount, &indexcount), 1u);
}

struct capacityrow {
  uint64_t vertexbytes;
  int32_t stride;
  uint64_t indexbytes;
  uint32_t maxvertices;
  uint32_t maxindices;
};

void expectcapacities(const capacityrow& r) {
  SCOPED_TRACE(testing::Message() << r.vertexbytes << " bytes, stride " << r.stride);
  // Addresses only: hullinit never reads the buffers.
  char* const base = reinterpret_cast<char*>(uintptr_t(1) << 20);
  hullstate state;
  state.hullinit(base, base + r.vertexbytes, r.stride, base, base + r.indexbytes);
  EXPECT_EQ(static_cast<void*>(state.vertexbuffer), base);
  EXPECT_EQ(static_cast<void*>(state.indexbuffer), base);
  EXPECT_EQ(state.vertexstride, uint32_t(r.stride));
  EXPECT_EQ(state.maxvertices, r.maxvertices);
  EXPECT_EQ(state.maxindices, r.maxindices);
}

TEST(HullInit, Capacities) {
  const capacityrow rows[] = {
      {120, 3, 24, 10, 12},
      {40, 1, 23, 8, 11},  // ten floats: the last vertex starts at float 7
      {40, 2, 0, 4, 0},    // the last vertex starts at float 6
      {44, 4, 2, 2, 1},    // whole strides only, as the third float would fit
      {48, 4, 3, 3, 1},
      {12, 1, 1, 1, 0},
      {8, 3, 4, 0, 2},
      {0, 3, 0, 0, 0},
      {65537 * 12, 3, 2, 65536, 1},
  };
  for (const capacityrow& r : rows) expectcapacities(r);
}

// Buffers that end more than 4 GiB past their start: the capacities stay
// at their limits.
TEST(HullInit, CapacitiesOfBuffersPastFourGigabytes) {
  if (!has64bitaddresses) GTEST_SKIP() << "buffers of more than 4 GiB need 64-bit addresses";
  expectcapacities({uint64_t(1) << 40, 1, uint64_t(1) << 34, 65536, 0xFFFFFFFFu});
}

TEST(HullInit, RefusedBuffersLeaveNone) {
  char* const base = reinterpret_cast<char*>(uintptr_t(1) << 20);
  struct row {
    const char* what;
    int64_t vertexbytes;
    int32_t stride;
    int64_t indexbytes;
  };
  const row rows[] = {
      {"stride 0", 120, 0, 24},
      {"stride -1", 120, -1, 24},
      {"lowest stride", 120, INT32_MIN, 24},
      {"vertex end below begin", -12, 3, 24},
      {"index end below begin", 120, 3, -2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    hullstate state;
    state.hullinit(base, base + 1200, 3, base, base + 240);
    state.hullinit(base, base + r.vertexbytes, r.stride, base, base + r.indexbytes);
    EXPECT_EQ(state.vertexbuffer, nullptr);
    EXPECT_EQ(state.indexbuffer, nullptr);
    EXPECT_EQ(state.maxvertices, 0u);
    EXPECT_EQ(state.maxindices, 0u);
  }
}

// Every stride and buffer length: the make writes nothing past the
// buffer's end and nothing between a vertex's three floats and the next.
TEST(HullInit, StrideSweepWritesInsideTheBuffer) {
  const uint32_t sentinel = 0x7FC0DEADu;
  for (int32_t stride = 1; stride <= 5; ++stride) {
    bool succeeded = false;
    for (size_t floats = 0; floats <= 14 * size_t(stride) + 3; ++floats) {
      SCOPED_TRACE(testing::Message() << "stride " << stride << ", " << floats << " floats");
      std::vector<uint32_t> storage(floats + 16, sentinel);
      std::vector<uint16_t> indices(24);
      hullstate state;
      state.hullinit(storage.data(), storage.data() + floats, stride, indices.data(),
                     indices.data() + indices.size());
      bytevolume volume = onevoxel();
      uint32_t vertexcount = 0, indexcount = 0;
      const uint32_t done =
          state.hullmake(volume.bytes.data(), 1, 8, 8, 8, &vertexcount, &indexcount);
      EXPECT_TRUE(done || !succeeded) << "a longer buffer failed";
      succeeded = succeeded || done;
      if (done) {
        EXPECT_EQ(vertexcount, 8u);
        EXPECT_EQ(indexcount, 24u);
      }
      // Vertices overlap when the stride is below 3.
      const size_t end = state.vertexcount ? (state.vertexcount - 1) * size_t(stride) + 3 : 0;
      EXPECT_LE(end, floats);
      for (size_t k = 0; k < storage.size(); ++k) {
        const bool written = k < end && (stride < 3 || k % stride < 3);
        if (!written) {
          EXPECT_EQ(storage[k], sentinel) << "float " << k;
        }
      }
    }
    EXPECT_TRUE(succeeded);
  }
}

TEST(HullMake, VertexPositions) {
  // Per-axis fields in single precision, positions from them in double
  // precision: (c * inv - e * edgefraction) * edgescale.
  struct row {
    int32_t size;
    int32_t blocksize;
    float invblockcount, edgefraction, edgescale;
    std::vector<float> positions;
  };
  const row rows[] = {
      {10, 8, 0.5f, 0.375f, 0x1.99999ap+0f, {0.0f, 0.8f, 1.0f}},
      {16, 8, 0.5f, 0.0f, 1.0f, {0.0f, 0.5f, 1.0f}},
      {7, 3, 0x1.555556p-2f, 0x1.c71c72p-3f, 0x1.492492p+0f, {0.0f, 0x1.b6db6ep-2f, 0x1.b6db6ep-1f, 1.0f}},
      // The far corner falls one ulp short of 1.
      {5, 2, 0x1.555556p-2f, 0x1.555556p-3f, 0x1.333332p+0f,
       {0.0f, 0x1.999998p-2f, 0x1.999998p-1f, 0x1.fffffep-1f}},
      // Single-precision products would give 0x1.89d89cp-1 and 0x1.fffffep-1.
      {13, 2, 0x1.24924ap-3f, 0x1.24924ap-4f, 0x1.13b13ap+0f,
       {0.0f, 0x1.3b13bp-3f, 0x1.3b13bp-2f, 0x1.d89d8ap-2f, 0x1.3b13bp-1f, 0x1.89d89ep-1f,
        0x1.d89d8ap-1f, 1.0f}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "size " << r.size << ", block size " << r.blocksize);
    // A full box along x, one block wide and deep.
    bytevolume volume(r.size, r.blocksize, r.blocksize);
    volume.bytes.assign(volume.bytes.size(), 1);
    hullrun run;
    ASSERT_EQ(run.make(volume, r.blocksize), 1u);
    EXPECT_EQ(run.state.invblockcount[0], r.invblockcount);
    EXPECT_EQ(run.state.edgefraction[0], r.edgefraction);
    EXPECT_EQ(run.state.edgescale[0], r.edgescale);
    std::set<float> xs;
    for (uint32_t v = 0; v < run.vertexcount; ++v) {
      xs.insert(run.vertex(v)[0]);
      EXPECT_TRUE(run.vertex(v)[1] == 0.0f || run.vertex(v)[1] == 1.0f);
    }
    EXPECT_EQ(std::vector<float>(xs.begin(), xs.end()), r.positions);
  }
}

TEST(HullMake, ReleasesItsScratchAndKeepsItsCursors) {
  bytevolume volume = onevoxel();
  hullrun done;
  ASSERT_EQ(done.make(volume), 1u);
  EXPECT_EQ(done.state.vertexcursor, done.vertices.data() + 8 * 3);
  EXPECT_EQ(done.state.indexcursor, done.indices.data() + 24);

  // Room for the first quad only: the closing step fails, and what was
  // emitted before stays.
  hullrun full(3 * 64, 12);
  ASSERT_EQ(full.make(volume), 0u);
  EXPECT_EQ(full.state.indexcount, 4u);
  EXPECT_EQ(std::vector<uint16_t>(full.indices.begin(), full.indices.begin() + 4),
            (std::vector<uint16_t>{0, 1, 2, 3}));

  for (const hullstate* state : {&done.state, &full.state}) {
    EXPECT_EQ(state->occupancy[0], nullptr);
    EXPECT_EQ(state->occupancy[1], nullptr);
    EXPECT_EQ(state->vertexgrid[0], nullptr);
    EXPECT_EQ(state->vertexgrid[1], nullptr);
    EXPECT_EQ(state->voxels, nullptr);
  }
}

TEST(HullMake, ScratchThatCannotBeAllocatedGivesFalse) {
  // Two slices of (2^31 + 1)^2 bytes: no heap has them. No voxel is read
  // before the scratch exists.
  hullrun run;
  uint8_t voxel = 1;
  run.state.blocksize = 1;
  uint32_t vertexcount = 77, indexcount = 77;
  EXPECT_EQ(run.state.hullmake(&voxel, 1, INT32_MAX, INT32_MAX, 1, &vertexcount, &indexcount), 0u);
  EXPECT_EQ(vertexcount, 77u);
  EXPECT_EQ(run.state.occupancy[0], nullptr);
  EXPECT_EQ(run.state.occupancy[1], nullptr);
  EXPECT_EQ(run.state.vertexgrid[0], nullptr);
  EXPECT_EQ(run.state.vertexgrid[1], nullptr);
}

TEST(HullMake, AddressesVoxelsBeyondFourGigabytes) {
  if (!has64bitaddresses) GTEST_SKIP() << "volumes of more than 4 GiB need 64-bit addresses";
  struct row {
    const char* what;
    int32_t size[3];
    int32_t blocksize;
    int32_t bytespervoxel;
    std::vector<uint64_t> nonzero;  // voxel numbers
    uint32_t vertexcount, indexcount;
  };
  const row rows[] = {
      // 2 x 3 blocks; the four of the first two rows are occupied. The last
      // block row starts at voxel 2^32, which a 32-bit index takes for
      // voxel 0.
      {"voxel index",
       {65536, 65537, 1},
       32768,
       1,
       {0, 32768, uint64_t(32768) * 65536, uint64_t(32768) * 65536 + 32768},
       18,
       64},
      // Two separate blocks, the second 6 GiB from the first.
      {"bytes per voxel", {4, 1, 1}, 1, INT32_MAX, {0, 3}, 16, 48},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const uint64_t bytes = uint64_t(r.size[0]) * r.size[1] * r.size[2] * uint64_t(r.bytespervoxel);
    reservedbytes volume(bytes);
    if (!volume.base) GTEST_SKIP() << "no address space for " << bytes << " bytes";
    for (uint64_t voxel : r.nonzero) volume.bytes()[voxel * uint64_t(r.bytespervoxel)] = 1;
    hullrun run;
    run.state.blocksize = r.blocksize;
    uint32_t vertexcount = 0, indexcount = 0;
    ASSERT_EQ(run.state.hullmake(volume.bytes(), r.bytespervoxel, r.size[0], r.size[1], r.size[2],
                                 &vertexcount, &indexcount),
              1u);
    EXPECT_EQ(vertexcount, r.vertexcount);
    EXPECT_EQ(indexcount, r.indexcount);
  }
}

// The occupancy of every block slice against the blocks' voxels, for
// volumes of a few nonzero voxels: where the scan tests whole slices,
// planes and runs of rows as one span and skips to the first nonzero
// voxel, the voxels that matter lie at the ends of those spans (a plane's
// first and last voxel, a slice's, a partial block's), alone or a few
// together, with nonzero bytes that do not count beside them.
TEST(HullClassify, SparseVolumesAsTheBlocksTheyHold) {
  struct row {
    int32_t size[3];
    int32_t blocksize;
    int32_t bytespervoxel;
  };
  const row rows[] = {{{64, 64, 64}, 8, 1}, {{37, 29, 19}, 8, 1}, {{13, 11, 9}, 1, 1},
                      {{21, 17, 26}, 3, 2}, {{9, 70, 12}, 5, 1},  {{70, 3, 17}, 16, 3},
                      {{8, 8, 8}, 8, 1},    {{1, 1, 40}, 4, 1}};
  uint32_t seed = 1;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const row& r : rows)
    for (int trial = 0; trial < 40; ++trial) {
      bytevolume volume(r.size[0], r.size[1], r.size[2], r.bytespervoxel);
      for (size_t k = 0; k < volume.bytes.size(); ++k)
        if (k % size_t(r.bytespervoxel) != 0) volume.bytes[k] = 0xFF;
      const int32_t sx = r.size[0], sy = r.size[1], sz = r.size[2];
      const int32_t b = r.blocksize;
      // Ends of spans first, then anywhere.
      const int32_t picks = trial % 4;
      for (int32_t p = 0; p < picks; ++p) {
        int32_t x = int32_t(next() >> 8) % sx, y = int32_t(next() >> 8) % sy, z = int32_t(next() >> 8) % sz;
        switch ((trial + p) % 5) {
          case 0: x = y = 0; break;                      // a plane's first voxel
          case 1: x = sx - 1, y = sy - 1; break;         // a plane's last
          case 2: z = (z / b) * b, x = 0, y = 0; break;  // a slice's first
          case 3: z = std::min(sz, (z / b + 1) * b) - 1, x = sx - 1, y = sy - 1; break;  // its last
          default: break;
        }
        volume.at(x, y, z) = uint8_t(1 + next() % 255);
      }
      hullrun run;
      run.state.blocksize = b;
      ASSERT_EQ(run.state.hullsetup(volume.bytes.data(), r.bytespervoxel, sx, sy, sz), 1u);
      const int32_t nbx = run.state.blockcount[0], nby = run.state.blockcount[1];
      for (int32_t k = 0; k < run.state.blockcount[2]; ++k) {
        run.state.hullclassify(k);
        const uint8_t* slice = run.state.occupancy[run.state.currentslice];
        for (int32_t by = -1; by <= nby; ++by)
          for (int32_t bx = -1; bx <= nbx; ++bx) {
            bool expected = false;
            if (bx >= 0 && by >= 0 && bx < nbx && by < nby)
              for (int32_t z = k * b; z < std::min(sz, (k + 1) * b); ++z)
                for (int32_t y = by * b; y < std::min(sy, (by + 1) * b); ++y)
                  for (int32_t x = bx * b; x < std::min(sx, (bx + 1) * b); ++x) expected |= volume.at(x, y, z) != 0;
            ASSERT_EQ(slice[(by + 1) * (nbx + 2) + bx + 1], expected ? 1 : 0)
                << sx << "x" << sy << "x" << sz << " block " << b << " trial " << trial << " at " << bx
                << "," << by << "," << k;
          }
        run.state.currentslice = 1 - run.state.currentslice;
      }
      run.state.hullrelease();
    }
}

}  // namespace

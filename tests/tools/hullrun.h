// A hull generator with buffers of its own, for the tests of the mesh.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hull/hull.h"

// A byte volume, x varying fastest.
struct bytevolume {
  int32_t size[3];
  int32_t bytespervoxel = 1;
  std::vector<uint8_t> bytes;

  // Widening sx first makes the whole product size_t, so a large volume does not overflow 32-bit
  // arithmetic.
  bytevolume(int32_t sx, int32_t sy, int32_t sz, int32_t bpv = 1)
      : size{sx, sy, sz}, bytespervoxel(bpv), bytes(size_t(sx) * sy * sz * bpv, 0) {}
  uint8_t& at(int32_t x, int32_t y, int32_t z, int32_t byte = 0) {
    // In a 4 x 3 x 2 volume of 2-byte voxels, byte 1 of voxel (1, 2, 1) is ((1 * 3 + 2) * 4 + 1) *
    // 2 + 1 = 43.
    return bytes[((size_t(z) * size[1] + y) * size[0] + x) * bytespervoxel + byte];
  }
};

struct hullrun {
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  hullstate state;
  uint32_t vertexcount = 0;
  uint32_t indexcount = 0;

  // Capacities count floats and indices: 3 * 65536 floats at stride 3 hold 65536 vertices, all a
  // uint16_t index can address.
  explicit hullrun(size_t vertexfloats = 3 * 65536, size_t indexcapacity = 1 << 21, int32_t stride = 3)
      : vertices(vertexfloats), indices(indexcapacity) {
    // The state receives raw pointers into both vectors, so they must not be resized afterwards.
    state.hullinit(vertices.data(), vertices.data() + vertices.size(), stride, indices.data(),
                   indices.data() + indices.size());
  }

  uint32_t make(bytevolume& volume, int32_t blocksize = 8) {
    state.blocksize = blocksize;
    return state.hullmake(volume.bytes.data(), volume.bytespervoxel, volume.size[0], volume.size[1],
                          volume.size[2], &vertexcount, &indexcount);
  }

  std::array<float, 3> vertex(uint32_t v) const {
    const float* p = &vertices[size_t(v) * state.vertexstride];
    return {p[0], p[1], p[2]};
  }
};

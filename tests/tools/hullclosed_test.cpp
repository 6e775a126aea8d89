// The hull of irregular volumes, checked against the block occupancy the
// test computes itself: exactly the faces between occupied and empty
// blocks, each facing out of the occupied region, every corner one shared
// vertex at c * B / size, and a closed surface (every edge used once in
// each direction; where two blocks meet only along an edge, that edge
// carries two quads in each direction).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "hullrun.h"

namespace {

// The blocks of a volume, occupied when any voxel's first byte is nonzero;
// outside the grid every block is empty.
struct blockgrid {
  int32_t count[3];
  std::vector<uint8_t> occupied;

  blockgrid(bytevolume& volume, int32_t b) {
    for (int a = 0; a < 3; ++a) count[a] = (volume.size[a] + b - 1) / b;
    occupied.assign(size_t(count[0]) * count[1] * count[2], 0);
    for (int32_t z = 0; z < volume.size[2]; ++z)
      for (int32_t y = 0; y < volume.size[1]; ++y)
        for (int32_t x = 0; x < volume.size[0]; ++x)
          if (volume.at(x, y, z)) occupied[(size_t(z / b) * count[1] + y / b) * count[0] + x / b] = 1;
  }
  bool at(int32_t x, int32_t y, int32_t z) const {
    if (x < 0 || y < 0 || z < 0 || x >= count[0] || y >= count[1] || z >= count[2]) return false;
    return occupied[(size_t(z) * count[1] + y) * count[0] + x] != 0;
  }
  bool at(const std::array<int32_t, 3>& c) const { return at(c[0], c[1], c[2]); }
  // Whether two blocks touch only along an edge somewhere: their shared
  // edge is then used by four quads.
  bool hasedgecontact() const {
    for (int a = 0; a < 3; ++a) {
      const int u = (a + 1) % 3, v = (a + 2) % 3;
      for (int32_t p = 0; p < count[a]; ++p)
        for (int32_t i = 0; i <= count[u]; ++i)
          for (int32_t j = 0; j <= count[v]; ++j) {
            std::array<int32_t, 3> c00{}, c01{}, c10{}, c11{};
            c00[a] = c01[a] = c10[a] = c11[a] = p;
            c00[u] = c01[u] = i - 1;
            c10[u] = c11[u] = i;
            c00[v] = c10[v] = j - 1;
            c01[v] = c11[v] = j;
            const bool s00 = at(c00), s01 = at(c01), s10 = at(c10), s11 = at(c11);
            if (s00 == s11 && s01 == s10 && s00 != s01) return true;
          }
    }
    return false;
  }
};

// A face of the block grid: axis, plane, the low corner on the two other
// axes, and the side it faces (+1 or -1).
using facekey = std::tuple<int, int32_t, int32_t, int32_t, int>;

void checkhull(bytevolume& volume, int32_t b) {
  const blockgrid grid(volume, b);
  std::set<facekey> expected;
  for (int a = 0; a < 3; ++a) {
    const int u = (a + 1) % 3, v = (a + 2) % 3;
    for (int32_t p = 0; p <= grid.count[a]; ++p)
      for (int32_t i = 0; i < grid.count[u]; ++i)
        for (int32_t j = 0; j < grid.count[v]; ++j) {
          std::array<int32_t, 3> below{}, above{};
          below[a] = p - 1;
          above[a] = p;
          below[u] = above[u] = i;
          below[v] = above[v] = j;
          if (grid.at(below) != grid.at(above))
            expected.insert(facekey{a, p, i, j, grid.at(below) ? 1 : -1});
        }
  }

  hullrun run;
  ASSERT_EQ(run.make(volume, b), 1u);
  ASSERT_EQ(run.indexcount, 4 * expected.size());

  // Each vertex is the corner nearest to it, within a few ulps of
  // c * B / size (the far corner at 1).
  std::vector<std::array<int32_t, 3>> corners(run.vertexcount);
  std::set<std::array<int32_t, 3>> distinct;
  for (uint32_t n = 0; n < run.vertexcount; ++n) {
    const auto position = run.vertex(n);
    for (int a = 0; a < 3; ++a) {
      const double scaled = double(position[a]) * volume.size[a] / b;
      int32_t c = std::min(int32_t(std::lround(scaled)), grid.count[a]);
      if (position[a] > 0.99999f) c = grid.count[a];
      const double ideal = c == grid.count[a] ? 1.0 : double(c) * b / volume.size[a];
      EXPECT_NEAR(position[a], ideal, 4e-7) << "vertex " << n << " axis " << a;
      corners[n][a] = c;
    }
    distinct.insert(corners[n]);
  }
  EXPECT_EQ(distinct.size(), run.vertexcount) << "a corner written twice";

  std::set<facekey> seen;
  std::set<uint32_t> used;
  std::map<std::pair<uint16_t, uint16_t>, int> edges;
  for (uint32_t q = 0; q < run.indexcount / 4; ++q) {
    const uint16_t* quad = &run.indices[4 * size_t(q)];
    std::array<int32_t, 3> c[4];
    for (int k = 0; k < 4; ++k) {
      ASSERT_LT(quad[k], run.vertexcount);
      c[k] = corners[quad[k]];
      used.insert(quad[k]);
      edges[{quad[k], quad[(k + 1) % 4]}] += 1;
    }
    // The plane of the quad and its right-handed normal.
    int axis = -1;
    for (int a = 0; a < 3; ++a)
      if (c[0][a] == c[1][a] && c[0][a] == c[2][a] && c[0][a] == c[3][a]) axis = a;
    ASSERT_GE(axis, 0) << "quad " << q << " is not axis-aligned";
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    std::array<int32_t, 3> e1{}, e2{};
    for (int a = 0; a < 3; ++a) {
      e1[a] = c[1][a] - c[0][a];
      e2[a] = c[2][a] - c[0][a];
    }
    const int32_t normal = e1[u] * e2[v] - e1[v] * e2[u];
    ASSERT_NE(normal, 0) << "quad " << q << " is degenerate";
    int32_t low[3], span[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min({c[0][a], c[1][a], c[2][a], c[3][a]});
      span[a] = std::max({c[0][a], c[1][a], c[2][a], c[3][a]}) - low[a];
    }
    EXPECT_TRUE(span[u] == 1 && span[v] == 1) << "quad " << q << " is not one block face";
    const facekey key{axis, c[0][axis], low[u], low[v], normal > 0 ? 1 : -1};
    EXPECT_EQ(expected.count(key), 1u) << "quad " << q << " faces the wrong way or lies inside";
    EXPECT_TRUE(seen.insert(key).second) << "quad " << q << " emitted twice";
  }
  EXPECT_EQ(used.size(), run.vertexcount) << "a vertex no quad uses";

  const int perdirection = grid.hasedgecontact() ? 2 : 1;
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    const int back = reverse == edges.end() ? 0 : reverse->second;
    EXPECT_EQ(count, back) << "edge " << edge.first << "-" << edge.second << " is open";
    EXPECT_LE(count, perdirection) << "edge " << edge.first << "-" << edge.second;
  }
  // Without edge contacts every edge joins exactly two quads.
  if (perdirection == 1) {
    for (const auto& [edge, count] : edges) EXPECT_EQ(count, 1);
  }
}

// The voxel of a block that decides it: somewhere inside, not at its
// first voxel, so that the scan must look past the block's start.
void occupyblock(bytevolume& volume, int32_t b, int32_t bx, int32_t by, int32_t bz, uint32_t salt) {
  int32_t at[3];
  const int32_t block[3] = {bx, by, bz};
  for (int a = 0; a < 3; ++a) {
    const int32_t first = block[a] * b;
    const int32_t width = std::min(b, volume.size[a] - first);
    at[a] = first + int32_t((salt >> (4 * a)) % uint32_t(width));
  }
  volume.at(at[0], at[1], at[2]) = uint8_t(1 + salt % 255);
}

// A small linear congruential generator: the same volumes on every run.
struct lcg {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

TEST(HullClosed, ShapesWithoutEdgeContacts) {
  struct shape {
    const char* name;
    int32_t size[3];
    int32_t blocksize;
    bool (*occupied)(int32_t bx, int32_t by, int32_t bz);
  };
  const shape shapes[] = {
      // Steps rising along x, extruded along y; partial last blocks on y and z.
      {"stairs", {12, 10, 20}, 3, [](int32_t bx, int32_t, int32_t bz) { return bz <= bx; }},
      // A shell around a cavity, pierced by a tunnel along x.
      {"hollow block with tunnel", {25, 25, 25}, 5,
       [](int32_t bx, int32_t by, int32_t bz) {
         const bool cavity = bx >= 1 && bx <= 3 && by >= 1 && by <= 3 && bz >= 1 && bz <= 3;
         const bool tunnel = by == 2 && bz == 2;
         return !cavity && !tunnel;
       }},
      // A ring of blocks around a hole, two slices thick, in a larger volume.
      {"ring", {14, 14, 9}, 2,
       [](int32_t bx, int32_t by, int32_t bz) {
         const bool square = bx >= 1 && bx <= 4 && by >= 2 && by <= 5 && bz >= 1 && bz <= 2;
         const bool hole = bx >= 2 && bx <= 3 && by >= 3 && by <= 4;
         return square && !hole;
       }},
      // An L of single blocks touching the volume's sides, block size 1.
      {"l on the sides", {5, 4, 3}, 1,
       [](int32_t bx, int32_t by, int32_t bz) { return (by == 0 || bx == 0) && bz < 2; }},
  };
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    bytevolume volume(s.size[0], s.size[1], s.size[2]);
    const int32_t b = s.blocksize;
    uint32_t salt = 7;
    for (int32_t bz = 0; bz * b < s.size[2]; ++bz)
      for (int32_t by = 0; by * b < s.size[1]; ++by)
        for (int32_t bx = 0; bx * b < s.size[0]; ++bx)
          if (s.occupied(bx, by, bz)) occupyblock(volume, b, bx, by, bz, salt = salt * 2654435761u + 1);
    ASSERT_FALSE(blockgrid(volume, b).hasedgecontact());
    checkhull(volume, b);
  }
}

TEST(HullClosed, RandomVolumes) {
  struct row {
    int32_t size[3];
    int32_t blocksize;
    int32_t bytespervoxel;
    uint32_t percent;  // voxels with a nonzero first byte
    uint32_t seed;
  };
  const row rows[] = {
      {{13, 11, 9}, 1, 1, 30, 1},  {{13, 11, 9}, 1, 1, 60, 2}, {{13, 11, 9}, 2, 1, 10, 3},
      {{29, 17, 23}, 4, 1, 1, 4},  {{16, 16, 16}, 8, 1, 0, 5}, {{9, 21, 6}, 3, 2, 5, 6},
      {{7, 5, 33}, 1, 3, 45, 7},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "seed " << r.seed);
    bytevolume volume(r.size[0], r.size[1], r.size[2], r.bytespervoxel);
    lcg random{r.seed};
    for (int32_t z = 0; z < r.size[2]; ++z)
      for (int32_t y = 0; y < r.size[1]; ++y)
        for (int32_t x = 0; x < r.size[0]; ++x) {
          volume.at(x, y, z) = (random.next() >> 8) % 100 < r.percent ? 0x80 : 0;
          // The other bytes of a voxel never count.
          for (int32_t k = 1; k < r.bytespervoxel; ++k) volume.at(x, y, z, k) = 0xFF;
        }
    checkhull(volume, r.blocksize);
  }
}

}  // namespace

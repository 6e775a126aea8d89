// The hull generator in paired rounds against one plain read pass over the
// same volume: hull/sparse/<n> and hull/dense/<n> over an n^3 byte volume,
// built before timing. Sparse: a ball of about 1 % of the voxels in the
// middle, so nearly every block is scanned to its end; dense: a ball of
// about 46 %, whose blocks mostly stop at their first bytes. Default block
// size 8, one byte per voxel. From 128^3 down the volume fits in cache.
#include <cstdint>
#include <vector>

#include "baseline.h"
#include "hull/hull.h"

namespace {

// An n^3 byte volume holding a centred ball of the given radius (a
// fraction of n).
std::vector<uint8_t> ballvolume(int32_t n, double radius) {
  std::vector<uint8_t> voxels(size_t(n) * n * n, 0);
  const double c = (n - 1) / 2.0, r2 = radius * n * radius * n;
  for (int32_t z = 0; z < n; ++z)
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const double dx = x - c, dy = y - c, dz = z - c;
        if (dx * dx + dy * dy + dz * dz < r2) voxels[(size_t(z) * n + y) * n + x] = 200;
      }
  return voxels;
}

void hullrun(benchmark::State& state, double radius) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> voxels = ballvolume(n, radius);
  std::vector<float> vertices(3 * 65536, 1.0f);
  std::vector<uint16_t> indices(1 << 22, 1);
  hullstate hull;
  hull.hullinit(vertices.data(), vertices.data() + vertices.size(), 3, indices.data(),
                indices.data() + indices.size());
  uint32_t vertexcount = 0, indexcount = 0;
  bool made = true;
  runpaired(
      state, "readpass of the volume",
      [&] { made = made && hull.hullmake(voxels.data(), 1, n, n, n, &vertexcount, &indexcount); },
      [&] { readpass(voxels.data(), voxels.size()); });
  if (!made) state.SkipWithError("hullmake failed");
  state.counters["vertices"] = vertexcount;
  state.counters["indices"] = indexcount;
}

// radius 0.1337 n: 4/3 pi r^3 is 1 % of the volume.
void hull_sparse(benchmark::State& state) { hullrun(state, 0.1337); }
void hull_dense(benchmark::State& state) { hullrun(state, 0.48); }

}  // namespace

BENCHMARK(hull_sparse)->Name("hull/sparse")->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Iterations(1);
BENCHMARK(hull_dense)->Name("hull/dense")->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Iterations(1);

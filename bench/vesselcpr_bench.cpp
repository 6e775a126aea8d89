// The reformation geometry in paired rounds against memcpy: cprframes and
// cprribbon over 65536 points write 4 MiB (frames, vertices), against
// memcpy of those bytes into their output; cprmprframe is one search over
// the same ribbon, writing one 64-byte frame, against one 64-byte memcpy.
#include <cmath>
#include <vector>

#include "baseline.h"
#include "contscalararray.h"
#include "vesselcpr/cprframes.h"
#include "vesselcpr/cprmpr.h"
#include "vesselcpr/cprribbon.h"
#include "fastmathtable.h"
#include "matrix4x4.h"

namespace {

constexpr uint32_t points = 65536;

// A winding path, its frames and its ribbon, touched before timing.
struct cprdata {
  std::vector<float> path;
  std::vector<matrix4x4> frames;
  std::vector<matrix4x4> ribbon;  // 64 bytes per pair, 16-byte aligned
  scalararray patharray;
  std::vector<uint32_t> block;  // the fast-math table
  float halfwidth = 0;

  cprdata() : path(4 * size_t(points)), frames(points), ribbon(points), block(fastmathbytes / 4) {
    fillfastmath(block.data());
    for (uint32_t k = 0; k < points; ++k) {
      path[4 * k + 0] = float(k);
      path[4 * k + 1] = 6 * std::sin(float(k) / 70);
      path[4 * k + 2] = 3 * std::cos(float(k) / 110);
    }
    patharray = {type_float, 4, points, 4, path.data()};
    cprframes(frames[0].m, &halfwidth, &patharray, 0.3f, 1, sinetableof(block.data()));
    cprribbon(ribbon.data(), frames[0].m, points, halfwidth);
  }
};

cprdata& data() {
  static cprdata d;
  return d;
}

void cprframes_flatten(benchmark::State& state) {
  cprdata& d = data();
  float halfwidth;
  memcpypass copy(d.frames.data(), size_t(points) * 64);
  runpaired(
      state, "memcpy of the frames",
      [&] { cprframes(d.frames[0].m, &halfwidth, &d.patharray, 0.3f, 1, sinetableof(d.block.data())); }, copy);
}

void cprribbon_pairs(benchmark::State& state) {
  cprdata& d = data();
  memcpypass copy(d.ribbon.data(), size_t(points) * 64);
  runpaired(
      state, "memcpy of the ribbon",
      [&] { cprribbon(d.ribbon.data(), d.frames[0].m, points, d.halfwidth); }, copy);
}

void cprmprframe_search(benchmark::State& state) {
  cprdata& d = data();
  matrix4x4 m;
  uint32_t segment;
  float fraction;
  float s = 0;
  memcpypass copy(&m, sizeof m);
  runpaired(
      state, "memcpy of one frame",
      [&] {
        cprmprframe(&m, d.ribbon.data(), points, s, &segment, &fraction);
        benchmark::DoNotOptimize(m);
        s = s < 60000 ? s + 977.25f : 0;
      },
      copy);
}

}  // namespace

BENCHMARK(cprframes_flatten)->Iterations(1);
BENCHMARK(cprribbon_pairs)->Iterations(1);
BENCHMARK(cprmprframe_search)->Iterations(1);

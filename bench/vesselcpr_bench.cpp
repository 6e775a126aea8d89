// The reformation geometry against the memcpy baseline.
//
// Read each figure as a ratio to memcpy/<bytes> of the same run: cprframes
// and cprribbon over 65536 points write 4 MiB (frames, vertices): compare
// with memcpy/4194304. cprmprframe is one search over the same ribbon:
// its time per call is read against one 64-byte memcpy (memcpy/64).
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
  for (auto _ : state) {
    cprframes(d.frames[0].m, &halfwidth, &d.patharray, 0.3f, 1, sinetableof(d.block.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * points * 64);
}

void cprribbon_pairs(benchmark::State& state) {
  cprdata& d = data();
  for (auto _ : state) {
    cprribbon(d.ribbon.data(), d.frames[0].m, points, d.halfwidth);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * points * 64);
}

void cprmprframe_search(benchmark::State& state) {
  cprdata& d = data();
  matrix4x4 m;
  uint32_t segment;
  float fraction;
  float s = 0;
  for (auto _ : state) {
    cprmprframe(&m, d.ribbon.data(), points, s, &segment, &fraction);
    benchmark::DoNotOptimize(m);
    s = s < 60000 ? s + 977.25f : 0;
  }
}

}  // namespace

BENCHMARK(memcpybaseline)->Name("memcpy")->Arg(4 << 20)->Arg(64);
BENCHMARK(cprframes_flatten);
BENCHMARK(cprribbon_pairs);
BENCHMARK(cprmprframe_search);

// Grid sampling and 1D resampling against same-run baselines, in paired
// rounds (pairedrounds.h); each figure is the job's time over the
// baseline's:
//   resamplecubic/float4_by4: 1 Mi float vector4s resampled to 4 Mi,
//   against memcpy of the 64 MiB written (goal: within 2 times);
//   resamplelinear/float4_by4: the same for linear resampling;
//   sample3d/float4_256cubed_{clamp,wrap}: 16 Mi samples of a float vector4
//   grid of 256^3 at random positions, against four random 16-byte reads
//   of the grid per position, the four cache lines a sample's corners lie
//   on at the least (goal: within 3 times).
#include <emmintrin.h>

#include <cstring>
#include <random>
#include <vector>

#include "arraygeometry/filterdispatch.h"
#include "arraygeometry/filtertable.h"
#include "pairedrounds.h"

namespace {

void resamplefloat4by4(benchmark::State& state, resamplefamily family) {
  const uint32_t n = 1u << 20, m = 4 * n;
  std::vector<float> in(size_t(n) * 4), out(size_t(m) * 4, 0.0f), from(size_t(m) * 4, 1.0f);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> values(-1.0f, 1.0f);
  for (float& v : in) v = values(random);
  const scalararray arg0 = {type_float, 4, n, 4, in.data()};
  const scalararray ret = {type_float, 4, m, 4, out.data()};
  pairedratio r{};
  for (auto _ : state) {
    r = pairedrounds([&] { resample(family, &ret, &arg0, 0); },
                     [&] { std::memcpy(out.data(), from.data(), out.size() * sizeof(float)); });
  }
  reportpaired(state, "memcpy of the output", r);
}

void resamplecubic_float4_by4(benchmark::State& s) { resamplefloat4by4(s, resample_cubic); }
void resamplelinear_float4_by4(benchmark::State& s) { resamplefloat4by4(s, resample_linear); }

void sample3dfloat4(benchmark::State& state, int32_t wrapflag) {
  constexpr uint32_t side = 256, calls = 1u << 24;
  std::vector<float> cells(size_t(side) * side * side * 4);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = float(i & 1023);
  const scalararray grid = {type_float, 4, side * side * side, 4, cells.data()};
  const uint32_t dims[3] = {side, side, side};
  const int32_t wrap[3] = {wrapflag, wrapflag, wrapflag};
  std::vector<float> coords(size_t(calls) * 3);
  std::mt19937 random(2);
  for (float& c : coords) c = float(random() >> 8) * (1.0f / 16777216.0f);
  const sample3dfn member = std::get<sample3dfn>(filtertable[filterslot(filter_sample3d, 4, type_float)]);

  float out[4];
  __m128 sum = _mm_setzero_ps();
  auto samples = [&] {
    for (uint32_t i = 0; i < calls; ++i) {
      member(out, &grid, dims, &coords[size_t(i) * 3], wrap);
      sum = _mm_add_ps(sum, _mm_loadu_ps(out));
    }
  };
  // The same positions' cells, their next row, next slice and both.
  auto reads = [&] {
    const size_t row = size_t(side) * 4, slice = row * side, mask = cells.size() - 1;
    for (uint32_t i = 0; i < calls; ++i) {
      const float* c = &coords[size_t(i) * 3];
      const size_t at =
          (size_t(c[0] * 255.0f) * 4 + size_t(c[1] * 255.0f) * row + size_t(c[2] * 255.0f) * slice);
      const __m128 a = _mm_loadu_ps(&cells[at]), b = _mm_loadu_ps(&cells[(at + row) & mask]);
      const __m128 d = _mm_loadu_ps(&cells[(at + slice) & mask]),
                   e = _mm_loadu_ps(&cells[(at + row + slice) & mask]);
      sum = _mm_add_ps(sum, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(d, e)));
    }
  };
  pairedratio r{};
  for (auto _ : state) r = pairedrounds(samples, reads, 7);
  benchmark::DoNotOptimize(sum);
  reportpaired(state, "four random 16-byte reads per sample", r);
}

void sample3d_float4_256cubed_clamp(benchmark::State& s) { sample3dfloat4(s, 0); }
void sample3d_float4_256cubed_wrap(benchmark::State& s) { sample3dfloat4(s, 1); }

}  // namespace

BENCHMARK(resamplecubic_float4_by4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(resamplelinear_float4_by4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sample3d_float4_256cubed_clamp)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sample3d_float4_256cubed_wrap)->Iterations(1)->Unit(benchmark::kMillisecond);

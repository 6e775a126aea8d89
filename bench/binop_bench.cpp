// The two-input kernels against their baselines, in paired rounds:
//   binop/float_add_16Mi: float add of 16 Mi aligned floats through the run
//     dispatcher, against a four-lane loop r = a + b over the same arrays
//     (goal: within 1.2 times);
//   binop/uint8_addsat_64Mi: uint8 addsat of 64 Mi bytes, against a plain
//     scalar loop of the same rule built with the library's flags and no
//     auto-vectorisation (goal: within 1.2 times). Arrays of one component
//     each, walked vector by vector (a moving one-component arg1 is never
//     grouped); uint8x4_addsat_64Mi: the same bytes as vectors of four,
//     grouped in fours;
//   binop/float4_mul_box192: float vector4 mul over the 192^3 box of a
//     256^3 volume through the region dispatcher, against the same
//     four-lane loop row by row (goal: within 1.3 times).
// Each also against memcpy of the bytes it writes (the _memcpy entries).
#include <emmintrin.h>

#include <cstring>
#include <vector>

#include "arraykernels/binop.h"
#include "contscalararray.h"
#include "pairedrounds.h"

namespace {

// 16-byte aligned storage that the baselines and the kernels share.
template <typename T>
struct alignedbuffer {
  T* data;
  size_t count;
  explicit alignedbuffer(size_t count, T fill) : data(static_cast<T*>(alignedmalloc(count * sizeof(T), 16))), count(count) {
    for (size_t k = 0; k < count; ++k) data[k] = fill;
  }
  ~alignedbuffer() { alignedfree(data); }
  alignedbuffer(const alignedbuffer&) = delete;
  alignedbuffer& operator=(const alignedbuffer&) = delete;
};

void addlanes(float* r, const float* a, const float* b, size_t n) {
  for (size_t k = 0; k < n; k += 4) _mm_store_ps(r + k, _mm_add_ps(_mm_load_ps(a + k), _mm_load_ps(b + k)));
}

// The saturating sum clamped to the uint8 bounds, one byte at a time.
#pragma GCC push_options
#pragma GCC optimize("no-tree-vectorize")
__attribute__((noinline)) void addsatscalar(uint8_t* r, const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const int32_t v = int32_t(a[k]) + int32_t(b[k]);
    r[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}
#pragma GCC pop_options

template <typename Job, typename Baseline>
void paired(benchmark::State& state, const char* baselinename, Job&& job, Baseline&& baseline) {
  pairedratio r{};
  for (auto _ : state) r = pairedrounds(job, baseline);
  reportpaired(state, baselinename, r);
}

constexpr size_t floatrun = size_t(16) << 20;
constexpr size_t byterun = size_t(64) << 20;

void floatadd(benchmark::State& state, bool tomemcpy) {
  alignedbuffer<float> r(floatrun, 0.0f), a(floatrun, 1.5f), b(floatrun, 2.25f);
  const scalararray ret = {type_float, 4, uint32_t(floatrun / 4), 4, r.data};
  const scalararray arg0 = {type_float, 4, uint32_t(floatrun / 4), 4, a.data};
  const scalararray arg1 = {type_float, 4, uint32_t(floatrun / 4), 4, b.data};
  auto job = [&] { binop(&ret, op_add, &arg0, &arg1); };
  if (tomemcpy)
    paired(state, "memcpy", job, [&] { std::memcpy(r.data, a.data, floatrun * sizeof(float)); });
  else
    paired(state, "sse add loop", job, [&] { addlanes(r.data, a.data, b.data, floatrun); });
}

void byteaddsat(benchmark::State& state, uint32_t vectordim, bool tomemcpy) {
  alignedbuffer<uint8_t> r(byterun, 0), a(byterun, 0), b(byterun, 0);
  for (size_t k = 0; k < byterun; ++k) a.data[k] = uint8_t(k * 7), b.data[k] = uint8_t(k * 13 + 5);
  const uint32_t d = vectordim;
  const scalararray ret = {type_uint8, d, uint32_t(byterun / d), d, r.data};
  const scalararray arg0 = {type_uint8, d, uint32_t(byterun / d), d, a.data};
  const scalararray arg1 = {type_uint8, d, uint32_t(byterun / d), d, b.data};
  auto job = [&] { binop(&ret, op_addsat, &arg0, &arg1); };
  if (tomemcpy)
    paired(state, "memcpy", job, [&] { std::memcpy(r.data, a.data, byterun); });
  else
    paired(state, "scalar addsat loop", job, [&] { addsatscalar(r.data, a.data, b.data, byterun); });
}

constexpr uint32_t side = 256, box = 192, origin = (side - box) / 2;

void float4mulregion(benchmark::State& state, bool tomemcpy) {
  const size_t volumefloats = size_t(side) * side * side * 4;
  alignedbuffer<float> r(volumefloats, 0.0f), a(volumefloats, 1.5f), b(volumefloats, 0.75f);
  auto record = [](float* data) {
    return scalararray3d{{type_float, 4, side * side * side, 4, data}, side, side, side};
  };
  const scalararray3d ret = record(r.data), arg0 = record(a.data), arg1 = record(b.data);
  auto job = [&] {
    binopregion({&ret, origin, origin, origin}, op_mul, {&arg0, origin, origin, origin},
                {&arg1, origin, origin, origin}, {box, box, box});
  };
  auto rows = [&] {
    for (uint32_t z = origin; z < origin + box; ++z)
      for (uint32_t y = origin; y < origin + box; ++y) {
        const size_t start = ((size_t(z) * side + y) * side + origin) * 4;
        for (size_t k = start; k < start + size_t(box) * 4; k += 4)
          _mm_store_ps(r.data + k, _mm_mul_ps(_mm_load_ps(a.data + k), _mm_load_ps(b.data + k)));
      }
  };
  auto copyrows = [&] {  // memcpy of the bytes the box writes, in one block
    std::memcpy(r.data, a.data, size_t(box) * box * box * 4 * sizeof(float));
  };
  if (tomemcpy)
    paired(state, "memcpy", job, copyrows);
  else
    paired(state, "sse mul rows", job, rows);
}

void float_add_16Mi(benchmark::State& s) { floatadd(s, false); }
void float_add_16Mi_memcpy(benchmark::State& s) { floatadd(s, true); }
void uint8x4_addsat_64Mi(benchmark::State& s) { byteaddsat(s, 4, false); }
void uint8x4_addsat_64Mi_memcpy(benchmark::State& s) { byteaddsat(s, 4, true); }
void uint8_addsat_64Mi(benchmark::State& s) { byteaddsat(s, 1, false); }
void uint8_addsat_64Mi_memcpy(benchmark::State& s) { byteaddsat(s, 1, true); }
void float4_mul_box192(benchmark::State& s) { float4mulregion(s, false); }
void float4_mul_box192_memcpy(benchmark::State& s) { float4mulregion(s, true); }

}  // namespace

BENCHMARK(float_add_16Mi)->Name("binop/float_add_16Mi")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(float_add_16Mi_memcpy)->Name("binop/float_add_16Mi_memcpy")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(uint8x4_addsat_64Mi)->Name("binop/uint8x4_addsat_64Mi")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(uint8x4_addsat_64Mi_memcpy)->Name("binop/uint8x4_addsat_64Mi_memcpy")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(uint8_addsat_64Mi)->Name("binop/uint8_addsat_64Mi")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(uint8_addsat_64Mi_memcpy)->Name("binop/uint8_addsat_64Mi_memcpy")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(float4_mul_box192)->Name("binop/float4_mul_box192")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(float4_mul_box192_memcpy)->Name("binop/float4_mul_box192_memcpy")->Iterations(1)->Unit(benchmark::kMillisecond);

// Vector geometry against memcpy of the same bytes, timed in paired
// rounds (pairedrounds.h); each figure is the kernel's time over memcpy's:
//   transformpoint_vector4_inplace: the four-lane in-place point transform
//   of 4 Mi aligned float vector4s (64 MiB), goal within 1.3 x memcpy;
//   normalizesafe_vector3_inplace: the in-place safe normalisation of
//   4 Mi compact float vector3s (48 MiB), goal within 2.5 x memcpy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "arraygeometry/vectorop.h"
#include "pairedrounds.h"

namespace {

constexpr uint32_t vectors = 4u << 20;

struct freeblock {
  void operator()(float* p) const { std::free(p); }
};
using floatblock = std::unique_ptr<float, freeblock>;

floatblock alignedfloats(size_t n) {
  return floatblock(static_cast<float*>(std::aligned_alloc(16, (n * sizeof(float) + 15) / 16 * 16)));
}

// The kernel in place on `d`-float vectors, and memcpy of the same bytes
// between two other buffers.
template <typename Kernel>
void inplaceagainstmemcpy(benchmark::State& state, const char* name, uint32_t d, const Kernel& kernel) {
  const size_t floats = size_t(vectors) * d;
  const floatblock data = alignedfloats(floats), from = alignedfloats(floats), to = alignedfloats(floats);
  for (size_t i = 0; i < floats; ++i) data.get()[i] = float(i % 97) - 48.0f + 0.25f;
  std::memset(from.get(), 1, floats * sizeof(float));
  std::memset(to.get(), 2, floats * sizeof(float));
  const scalararray array = {type_float, d, vectors, d, data.get()};
  pairedratio r{};
  for (auto _ : state) {
    r = pairedrounds([&] { kernel(&array); },
                     [&] {
                       std::memcpy(to.get(), from.get(), floats * sizeof(float));
                       benchmark::DoNotOptimize(to.get());
                     });
  }
  reportpaired(state, "memcpy", r);
  printpaired(name, "memcpy", r);
}

void transformpoint_vector4_inplace(benchmark::State& state) {
  // A quarter turn about z: exact on every pass, so repeated passes keep
  // the values as they are in range.
  alignas(16) const float quarterturn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  inplaceagainstmemcpy(state, "transformpoint vector4 in place, 4 Mi", 4, [&](const scalararray* array) {
    vector4inplacetable[vectorop_transformpoint](array, quarterturn);
  });
}

void normalizesafe_vector3_inplace(benchmark::State& state) {
  const vectorinplacefn normalizesafe =
      std::get<vectorinplacefn>(vectoroptable[vectorinplaceslot(vectorop_normalizesafe, 3)]);
  inplaceagainstmemcpy(state, "normalizesafe vector3 in place, 4 Mi", 3,
                       [&](const scalararray* array) { normalizesafe(array, nullptr); });
}

}  // namespace

BENCHMARK(transformpoint_vector4_inplace)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(normalizesafe_vector3_inplace)->Iterations(1)->Unit(benchmark::kMillisecond);

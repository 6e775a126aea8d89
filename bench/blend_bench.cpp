// Float lerp of 16 Mi aligned floats (four arrays: ret, arg0, arg1 and a
// weight per float) through the run dispatcher, which takes the four-lane
// path, timed in paired rounds against a plain four-lane loop of
// r = (b - a) * t + a over the same arrays (goal: at most 1.2 times it) and
// against memcpy of the 64 MiB the blend writes.
#include <emmintrin.h>

#include <cstring>

#include "arraykernels/blend.h"
#include "contscalararray.h"
#include "pairedrounds.h"

namespace {

constexpr size_t floats = size_t(16) << 20;
constexpr size_t bytes = floats * sizeof(float);

struct lerparrays {
  float* ret = static_cast<float*>(alignedmalloc(bytes, 16));
  float* arg0 = static_cast<float*>(alignedmalloc(bytes, 16));
  float* arg1 = static_cast<float*>(alignedmalloc(bytes, 16));
  float* weight = static_cast<float*>(alignedmalloc(bytes, 16));
  float* copy = static_cast<float*>(alignedmalloc(bytes, 16));
  lerparrays() {
    for (size_t k = 0; k < floats; ++k) {
      arg0[k] = float(k % 251);
      arg1[k] = float(k % 127) - 60;
      weight[k] = float(k % 17) / 16;
    }
    std::memset(ret, 0, bytes);
    std::memset(copy, 0, bytes);
  }
  ~lerparrays() {
    for (float* p : {ret, arg0, arg1, weight, copy}) alignedfree(p);
  }
  lerparrays(const lerparrays&) = delete;
  lerparrays& operator=(const lerparrays&) = delete;
  bool allocated() const { return ret && arg0 && arg1 && weight && copy; }
};

scalararray vector4s(float* data) {
  return {type_float, 4, uint32_t(floats / 4), 4, data};
}

void blendlerp_float_16Mi(benchmark::State& state) {
  lerparrays x;
  if (!x.allocated()) {
    state.SkipWithError("no room for the arrays");
    return;
  }
  const scalararray ret = vector4s(x.ret), arg0 = vector4s(x.arg0), arg1 = vector4s(x.arg1),
                    weight = vector4s(x.weight);
  const auto job = [&] { benchmark::DoNotOptimize(blend(&ret, op_lerp, &arg0, &arg1, &weight)); };
  const auto lanes = [&] {
    for (size_t k = 0; k < floats; k += 4) {
      const __m128 a = _mm_load_ps(x.arg0 + k);
      const __m128 d = _mm_sub_ps(_mm_load_ps(x.arg1 + k), a);
      _mm_store_ps(x.ret + k, _mm_add_ps(_mm_mul_ps(d, _mm_load_ps(x.weight + k)), a));
    }
    benchmark::DoNotOptimize(x.ret);
  };
  const auto copy = [&] {
    std::memcpy(x.copy, x.arg0, bytes);
    benchmark::DoNotOptimize(x.copy);
  };
  for (auto _ : state) {
    const pairedratio againstlanes = pairedrounds(job, lanes);
    const pairedratio againstcopy = pairedrounds(job, copy);
    reportpaired(state, "four-lane loop", againstlanes);
    state.counters["memcpy_median"] = againstcopy.median;
    state.counters["memcpy_min"] = againstcopy.min;
    state.counters["memcpy_max"] = againstcopy.max;
    printpaired("blend lerp float 16 Mi", "four-lane loop", againstlanes);
    printpaired("blend lerp float 16 Mi", "memcpy 64 MiB", againstcopy);
  }
}

}  // namespace

BENCHMARK(blendlerp_float_16Mi)->Iterations(1)->Unit(benchmark::kMillisecond);

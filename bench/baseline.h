// The baselines every figure is read against, as callables for
// pairedrounds: one plain read pass over the bytes a job reads, or memcpy
// of the bytes it writes into the job's own output. Each touches as many
// bytes as the job, in the same buffers, so that it runs in cache exactly
// where the job does.
#pragma once

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "pairedrounds.h"

// One plain read of [data, data + bytes): sixteen bytes at a time into two
// sums, so that memory, not arithmetic, sets the pace.
inline void readpass(const void* data, size_t bytes) {
  const char* p = static_cast<const char*>(data);
  __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
  size_t k = 0;
  for (; k + 32 <= bytes; k += 32) {
    even = _mm_add_epi32(even, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
    odd = _mm_add_epi32(odd, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 16)));
  }
  unsigned tail = 0;
  for (; k < bytes; ++k) tail += static_cast<unsigned char>(p[k]);
  benchmark::DoNotOptimize(_mm_add_epi32(even, odd));
  benchmark::DoNotOptimize(tail);
}

// memcpy of `bytes` into `to` (the job's output) from a source of the same
// size, filled before timing.
class memcpypass {
 public:
  memcpypass(void* to, size_t bytes) : to_(to), from_(bytes, 1) {}
  void operator()() {
    std::memcpy(to_, from_.data(), from_.size());
    benchmark::DoNotOptimize(to_);
  }

 private:
  void* to_;
  std::vector<char> from_;
};

// Runs the paired rounds of job and baseline as the benchmark's one
// iteration (register it with ->Iterations(1)) and reports the ratios; the
// job's median time per call gives `jobms`.
template <typename Job, typename Baseline>
pairedratio runpaired(benchmark::State& state, const char* baselinename, Job&& job,
                      Baseline&& baseline) {
  pairedratio r{};
  for (auto _ : state) r = pairedrounds(job, baseline);
  reportpaired(state, baselinename, r);
  state.counters["jobms"] = r.jobseconds * 1e3;
  return r;
}

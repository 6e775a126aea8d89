// The baseline every figure is read against: memcpy of the same bytes,
// timed in the same run on buffers touched before timing.
#pragma once

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <vector>

// Registers "memcpy/<bytes>" for the given byte count.
inline void memcpybaseline(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<char> from(bytes, 1), to(bytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Registers "readpass/<bytes>": one plain read of the bytes, the floor of
// any pass that reads them.
inline void readbaseline(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<char> from(bytes, 1);
  for (auto _ : state) {
    __m128i sum = _mm_setzero_si128();
    for (size_t k = 0; k + 16 <= bytes; k += 16)
      sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.data() + k)));
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

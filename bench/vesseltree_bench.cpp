// The vessel-tree loader and the path query.
//
// Read each figure as a ratio to its baseline in the same run:
//   vesseltree/load (a text of 1 Mi points in 100 Ki nodes) against
//   vesseltree/memcpy_text, memcpy of the text's bytes (bytes per second);
//   vesseltree/pathto (nearest of 1 Mi points, then the path) against
//   vesseltree/readpass, one plain read of the same points.
#include <emmintrin.h>

#include <cstdio>
#include <random>
#include <string>

#include "baseline.h"
#include "vesseltree/vesseltree.h"

namespace {

constexpr int32_t nodecount = 100 << 10;
constexpr int32_t pointcount = 1 << 20;

// A binary tree (node i has children 2i + 1 and 2i + 2) of about ten
// points per node, written as a loader text.
const std::string& benchtext() {
  static const std::string text = [] {
    std::string t;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 512.0f);
    char number[64];
    for (int32_t i = 0; i < nodecount; ++i) {
      std::snprintf(number, sizeof number, "{<%d><", i);
      t += number;
      const int32_t points = pointcount / nodecount + (i < pointcount % nodecount ? 1 : 0);
      for (int32_t k = 0; k < points; ++k) {
        std::snprintf(number, sizeof number, "(%.3f;%.3f;%.3f)", coordinate(random),
                      coordinate(random), coordinate(random));
        t += number;
      }
      t += "><radius 1.25><vessel>";
      t += "<";
      if (2 * i + 1 < nodecount) t += std::to_string(2 * i + 1);
      if (2 * i + 2 < nodecount) t += "," + std::to_string(2 * i + 2);
      t += ">}\n";
    }
    return t;
  }();
  return text;
}

const vesseltree& benchtree() {
  static const vesseltree tree = [] {
    vesseltree t;
    const std::string& text = benchtext();
    if (parsetree(t, text.data(), text.size()) != 1 || linktree(t) != 1) std::abort();
    return t;
  }();
  return tree;
}

void vesseltree_load(benchmark::State& state) {
  const std::string& text = benchtext();
  vesseltree tree;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parsetree(tree, text.data(), text.size()));
    benchmark::ClobberMemory();
  }
  if (tree.points.size() != size_t(pointcount)) state.SkipWithError("the text did not load");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void vesseltree_pathto(benchmark::State& state) {
  const vesseltree& tree = benchtree();
  std::vector<float> storage(4 * 4096);
  const scalararray out = {type_float, 4, 4096, 4, storage.data()};
  const float q[3] = {300.0f, 200.0f, 100.0f}, spacing[3] = {0.5f, 0.5f, 1.0f};
  int32_t offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pathtopoint(tree, q, spacing, &out, &offset));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.points.size() * sizeof(vesselpoint)));
}

// One plain pass reading every point: their words summed as integers in
// four lanes, two sums apart, so that memory, not arithmetic, sets the pace.
void vesseltree_readpass(benchmark::State& state) {
  const vesseltree& tree = benchtree();
  const auto* words = reinterpret_cast<const __m128i*>(tree.points.data());
  const size_t count = tree.points.size();
  for (auto _ : state) {
    __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
    for (size_t i = 0; i + 1 < count; i += 2) {
      even = _mm_add_epi32(even, _mm_loadu_si128(words + i));
      odd = _mm_add_epi32(odd, _mm_loadu_si128(words + i + 1));
    }
    benchmark::DoNotOptimize(_mm_add_epi32(even, odd));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tree.points.size() * sizeof(vesselpoint)));
}

const bool registered = [] {
  benchmark::RegisterBenchmark("vesseltree/memcpy_text", memcpybaseline)
      ->Arg(int64_t(benchtext().size()))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vesseltree/load", vesseltree_load)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vesseltree/readpass", vesseltree_readpass)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vesseltree/pathto", vesseltree_pathto)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

// The vessel-tree loader and the path query, each timed in paired rounds
// against one read pass of the bytes it reads:
//   vesseltree/load/<points>: a loader text of that many points in nodes of
//   about ten (1 Mi points: about 27 MiB) against a read pass of the text;
//   MB/s is the loader's rate, and the two sizes show it linear;
//   vesseltree/pathto: the nearest of 1 Mi points, then the path, against a
//   read pass of the points.
#include <cstdio>
#include <random>
#include <string>

#include "baseline.h"
#include "vesseltree/vesseltree.h"

namespace {

constexpr int32_t pointspernode = 10;

// A binary tree (node i has children 2i + 1 and 2i + 2) of about ten
// points per node, written as a loader text.
std::string benchtext(int32_t pointcount) {
  const int32_t nodecount = pointcount / pointspernode;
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
}

void vesseltree_load(benchmark::State& state) {
  const int32_t pointcount = int32_t(state.range(0));
  const std::string text = benchtext(pointcount);
  vesseltree tree;
  const pairedratio r = runpaired(
      state, "readpass of the text",
      [&] { benchmark::DoNotOptimize(parsetree(tree, text.data(), text.size())); },
      [&] { readpass(text.data(), text.size()); });
  if (tree.points.size() != size_t(pointcount)) state.SkipWithError("the text did not load");
  state.counters["MB/s"] = double(text.size()) / r.jobseconds / 1e6;
}

void vesseltree_pathto(benchmark::State& state) {
  vesseltree tree;
  const std::string text = benchtext(1 << 20);
  if (parsetree(tree, text.data(), text.size()) != 1 || linktree(tree) != 1) {
    state.SkipWithError("the text did not load");
    return;
  }
  std::vector<float> storage(4 * 4096);
  const scalararray out = {type_float, 4, 4096, 4, storage.data()};
  const float q[3] = {300.0f, 200.0f, 100.0f}, spacing[3] = {0.5f, 0.5f, 1.0f};
  int32_t offset = 0;
  runpaired(
      state, "readpass of the points",
      [&] { benchmark::DoNotOptimize(pathtopoint(tree, q, spacing, &out, &offset)); },
      [&] { readpass(tree.points.data(), tree.points.size() * sizeof(vesselpoint)); });
}

}  // namespace

BENCHMARK(vesseltree_load)->Name("vesseltree/load")->Arg(1 << 18)->Arg(1 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(vesseltree_pathto)->Name("vesseltree/pathto")->Iterations(1)->Unit(benchmark::kMillisecond);

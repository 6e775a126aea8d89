// Paired rounds: a job and its baseline (memcpy or a read pass of the same
// bytes) timed alternately in the same rounds, the order flipped each
// round, so that both see the same state of the machine's bandwidth, which
// drifts within seconds. A figure is the job's time over the baseline's in
// one round; the median and the range over the rounds are reported.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <chrono>
#include <cstdio>
#include <vector>

struct pairedratio {
  double median;
  double min;
  double max;
  double jobseconds;  // the job's median time per call
};

namespace pairedroundsdetail {

template <typename F>
double secondsof(F& f, int reps) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; ++r) {
    f();
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / reps;
}

// Calls per timing so that one timing lasts about 20 ms.
template <typename F>
int repsfor(F& f) {
  const double once = secondsof(f, 1);
  return once >= 0.02 ? 1 : static_cast<int>(std::min(10000.0, 0.02 / std::max(once, 1e-9)));
}

}  // namespace pairedroundsdetail

// Both callables are run once before timing (which also touches their
// buffers); each round times both, flipping which goes first.
template <typename Job, typename Baseline>
pairedratio pairedrounds(Job&& job, Baseline&& baseline, int rounds = 11) {
  using namespace pairedroundsdetail;
  const int jobreps = repsfor(job);
  const int basereps = repsfor(baseline);
  std::vector<double> ratios, jobtimes;
  for (int round = 0; round < rounds; ++round) {
    double jobtime, basetime;
    if (round % 2 == 0) {
      jobtime = secondsof(job, jobreps);
      basetime = secondsof(baseline, basereps);
    } else {
      basetime = secondsof(baseline, basereps);
      jobtime = secondsof(job, jobreps);
    }
    ratios.push_back(jobtime / basetime);
    jobtimes.push_back(jobtime);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(jobtimes.begin(), jobtimes.end());
  return {ratios[ratios.size() / 2], ratios.front(), ratios.back(), jobtimes[jobtimes.size() / 2]};
}

// Reports a figure as counters of a benchmark that ran its paired rounds
// in one iteration (register it with ->Iterations(1)).
inline void reportpaired(benchmark::State& state, const char* baseline, const pairedratio& r) {
  state.counters["median"] = r.median;
  state.counters["min"] = r.min;
  state.counters["max"] = r.max;
  state.SetLabel(std::string("x ") + baseline);
}

inline void printpaired(const char* job, const char* baseline, const pairedratio& r) {
  std::printf("%-48s %6.2f x %-24s (%.2f-%.2f)\n", job, r.median, baseline, r.min, r.max);
}

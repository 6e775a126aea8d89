// What cubic and linear resampling share: the refusal, the segment count
// by `mode`, the spacing of the outputs, the running position along the
// input, and the addressing of the two arrays' vectors.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "contscalararray.h"

namespace resampledetail {

// `mode` 0: an open curve from the first to the last control point
// inclusive; 1: closed; any other value: an open chain whose neighbours
// past the ends wrap around.
enum : uint32_t { mode_open = 0, mode_closed = 1 };

// n control points, m outputs; L the segment length, R its reciprocal
// (which turns a position into the local parameter), s the spacing.
struct resampleplan {
  uint32_t n;
  uint32_t m;
  float L;
  float R;
  float s;
};

// False, the refusal, when the vectordims differ, m < n or n < 2.
inline bool planresample(const scalararray* ret, const scalararray* arg0, uint32_t mode,
                         resampleplan& plan) {
  const uint32_t n = arg0->count, m = ret->count;
  if (ret->vectordim != arg0->vectordim || m < n || n < 2) return false;
  uint32_t segments = mode == mode_closed ? n : n - 1;
  if (mode != mode_open && n == 2) segments = 1;
  plan.n = n;
  plan.m = m;
  plan.L = 1.0f / static_cast<float>(segments);
  plan.R = 1.0f / plan.L;
  plan.s = 1.0f / static_cast<float>(mode == mode_open ? m - 1 : m);
  return true;
}

// The running position: segment k and the place t within it, a
// single-precision sum. m >= n keeps s at most L, so one step per output
// keeps up with the spacing.
struct runningposition {
  uint32_t k = 0;
  float t = 0.0f;
  // Before an output: true, having moved on to the next segment k, where
  // the position has passed the end of its segment.
  bool entersnext(const resampleplan& plan) {
    if (!(t > plan.L)) return false;
    ++k;
    t = t - plan.L;
    return true;
  }
  // After an output.
  void step(const resampleplan& plan) { t = t + plan.s; }
};

// For each output i in order: where the position has passed the end of
// its segment, enter(k) moves the window of neighbours on to the next
// segment k; then store(i, u) writes output i at the local parameter u.
template <typename Enter, typename Store>
inline void walkoutputs(const resampleplan& plan, Enter&& enter, Store&& store) {
  runningposition at;
  for (uint32_t i = 0; i < plan.m; ++i) {
    if (at.entersnext(plan)) enter(at.k);
    store(i, plan.R * at.t);
    at.step(plan);
  }
}

// Lane j of four, as a constant.
template <uint32_t j>
using lane = std::integral_constant<uint32_t, j>;

// The same walk in blocks of four outputs, so that their weights can be
// formed in four lanes: weigh(u) turns the local parameters of a block's
// outputs (lanes past the last output hold 0) into the block's weights;
// then for each output i of the block in order, enter(k) as above and
// store(i, weights, lane<j>()) writes output i from lane j. The lanes are
// constants, so that a block stays in registers.
template <typename Enter, typename Weigh, typename Store>
inline void walkoutputblocks(const resampleplan& plan, Enter&& enter, Weigh&& weigh, Store&& store) {
  runningposition at;
  auto block = [&](uint32_t first, auto&& lanes) {
    uint32_t k = at.k;
    float place[4] = {};
    bool entering[4] = {};
    lanes([&](auto j) {
      entering[j] = at.entersnext(plan);
      place[j] = at.t;
      at.step(plan);
    });
    const auto weights =
        weigh(_mm_mul_ps(_mm_set1_ps(plan.R), _mm_set_ps(place[3], place[2], place[1], place[0])));
    lanes([&](auto j) {
      if (entering[j]) enter(++k);
      store(first + j, weights, j);
    });
  };
  uint32_t first = 0;
  for (; plan.m - first >= 4; first += 4)
    block(first, [](auto&& each) {
      each(lane<0>());
      each(lane<1>());
      each(lane<2>());
      each(lane<3>());
    });
  const uint32_t rest = plan.m - first;
  if (rest > 0)
    block(first, [rest](auto&& each) {
      each(lane<0>());
      if (rest > 1) each(lane<1>());
      if (rest > 2) each(lane<2>());
    });
}

// Lane j of v.
template <uint32_t j>
inline float lanevalue(__m128 v, lane<j>) {
  return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(j, j, j, j)));
}

// The neighbour index j >= -1 taken modulo n, without stepping below 0;
// the remainder only for the indices past the end, which the walk meets
// once per closing segment.
inline uint64_t wrappedindex(int64_t j, uint32_t n) {
  if (j < 0) return uint64_t(j + n);
  return uint64_t(j) < n ? uint64_t(j) : uint64_t(j) % n;
}

// The vectors of an array: `stride` scalars apart in the strided form,
// `vectordim` apart in the compact one (whose stride word is not read).
template <typename T, bool compact>
struct vectorsof {
  T* data;
  uint64_t stride;
  vectorsof(const scalararray* array, uint32_t vectordim)
      : data(static_cast<T*>(array->data)), stride(compact ? vectordim : array->stride) {}
  T* at(uint64_t i) const { return data + static_cast<size_t>(i * stride); }
};

}  // namespace resampledetail

// What cubic and linear resampling share: the refusal, the segment count
// by `mode`, the spacing of the outputs, the running position along the
// input, and the addressing of the two arrays' vectors.
#pragma once

#include <cstddef>
#include <cstdint>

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
// keeps up with the spacing. For each output i in order: where the
// position has passed the end of its segment, enter(k) moves the window of
// neighbours on to the next segment k; then store(i, u) writes output i at
// the local parameter u.
template <typename Enter, typename Store>
inline void walkoutputs(const resampleplan& plan, Enter&& enter, Store&& store) {
  uint32_t k = 0;
  float t = 0.0f;
  for (uint32_t i = 0; i < plan.m; ++i) {
    if (t > plan.L) {
      ++k;
      t = t - plan.L;
      enter(k);
    }
    store(i, plan.R * t);
    t = t + plan.s;
  }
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

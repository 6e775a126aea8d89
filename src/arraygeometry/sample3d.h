// Trilinear sampling of a 3D grid of vectors at a position in normalised
// grid coordinates (cell i of an axis of size s is centred at
// (i + 0.5) / s), each axis wrapped or clamped to its edge; bilinear on a
// grid one slice deep. One member per vectordim and scalar type.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "contscalararray.h"
#include "filtertable.h"
#include "percomponent.h"
#include "samplestore.h"
#include "scalarruns.h"

namespace sample3ddetail {

// Where a position falls on one axis: the lower and upper corner cells and
// the fraction between them.
struct axisplace {
  uint64_t i0;
  uint64_t i1;
  float f;
};

// floor(p) as a signed 64-bit cell and the fraction p - floor(p). A NaN,
// an infinity and anything beyond +-2^63 (positions no grid has) give cell
// 0; the fraction is then NaN, or 0 for a finite p (an integer). p is
// never -0.0 here, the one value where the fraction's sign would differ
// from p - floor(p).
struct floorsplit {
  int64_t cell;
  float f;
};
inline floorsplit splitfloor(float p) {
  constexpr float limit = 9223372036854775808.0f;
  if (p >= -limit && p < limit) {
    int64_t i = static_cast<int64_t>(p);
    float floorp = static_cast<float>(i);
    // Only below 2^23 in magnitude can p have a fraction; there the step
    // back by 1 is exact.
    if (floorp > p) {
      --i;
      floorp -= 1.0f;
    }
    return {i, p - floorp};
  }
  return {0, p - std::floor(p)};
}

// i modulo s in 0 to s - 1, negative i included; one step covers the
// positions within a grid's length of it, a remainder the rest.
inline uint64_t wrapcell(int64_t i, uint32_t s) {
  const int64_t size = s;
  if (i >= 0 && i < size) return uint64_t(i);
  if (i < 0 && i >= -size) return uint64_t(i + size);
  const int64_t r = i % size;
  return uint64_t(r < 0 ? r + size : r);
}

inline axisplace wrapped(uint32_t s, float c) {
  const floorsplit split = splitfloor(static_cast<float>(double(s) * double(c) - 0.5));
  const uint64_t i0 = wrapcell(split.cell, s);
  return {i0, i0 + 1 == s ? 0 : i0 + 1, split.f};
}

// The coordinate is held within [0, 1] before it is scaled, the common
// case (0 < c < 1) tested first and the rest kept off its path, which
// stays short enough for the grid reads of consecutive samples to overlap.
// p lies in -0.5 to s - 0.5 (s + 0.5 where s rounds up in single
// precision): below 0 floor(p) is -1 and both corners are cell 0,
// elsewhere truncation is floor and the corners are held at s - 1. A NaN
// reads cell 0 and keeps its fraction NaN.
inline axisplace clamped(uint32_t s, float c) {
  float p;
  if (c > 0.0f && c < 1.0f)
    p = static_cast<float>(double(s) * double(c)) - 0.5f;
  else if (c >= 1.0f)
    p = static_cast<float>(s) - 0.5f;
  else if (c <= 0.0f)
    p = -0.5f;
  else
    return {0, 0, static_cast<float>(double(s) * double(c)) - 0.5f};
  if (p < 0.0f) return {0, 0, p + 1.0f};
  const uint64_t i = uint64_t(static_cast<int64_t>(p)), last = s - 1;
  return {i < last ? i : last, i + 1 < last ? i + 1 : last, p - static_cast<float>(i)};
}

inline axisplace placeonaxis(uint32_t s, float c, int32_t wrap) {
  return wrap != 0 ? wrapped(s, c) : clamped(s, c);
}

}  // namespace sample3ddetail

template <uint32_t vectordim, typename T>
__attribute__((flatten)) uint32_t sample3d(float* out, const scalararray* grid,
                                           const uint32_t* dims, const float* coord,
                                           const int32_t* wrap) {
  using namespace sample3ddetail;
  using samplestore::lerp;
  const uint32_t w = readscalar(dims), h = readscalar(dims + 1), d = readscalar(dims + 2);
  if (w == 0 || h == 0 || d == 0) {
    percomponent(vectordim, [&](uint32_t c) { writescalar(out + c, 0.0f); });
    return 0;
  }
  const axisplace x = placeonaxis(w, readscalar(coord), readscalar(wrap));
  const axisplace y = placeonaxis(h, readscalar(coord + 1), readscalar(wrap + 1));
  const axisplace z = placeonaxis(d, readscalar(coord + 2), readscalar(wrap + 2));

  // Offsets in 64 bits (a grid of 2^31 - 1 cells on an axis, spaced by its
  // stride, lies beyond 32-bit offsets), one per corner index on each axis.
  const T* data = static_cast<const T*>(grid->data);
  const uint64_t stride = grid->stride, rowstride = w * stride,
                 slicestride = uint64_t(h) * rowstride;
  const uint64_t x0 = x.i0 * stride, x1 = x.i1 * stride;
  const uint64_t y0 = y.i0 * rowstride, y1 = y.i1 * rowstride;
  auto cell = [&](uint64_t xo, uint64_t yo, uint64_t zo) {
    return data + static_cast<size_t>(xo + yo + zo);
  };
  // Along x in rows y0 and y1, then along y.
  auto blendslice = [&](uint64_t zo, float* values) {
    const T* v00 = cell(x0, y0, zo);
    const T* v10 = cell(x1, y0, zo);
    const T* v01 = cell(x0, y1, zo);
    const T* v11 = cell(x1, y1, zo);
    percomponent(vectordim, [&](uint32_t c) {
      using samplestore::valueof;
      const float a = lerp(valueof(readscalar(v00 + c)), valueof(readscalar(v10 + c)), x.f);
      const float b = lerp(valueof(readscalar(v01 + c)), valueof(readscalar(v11 + c)), x.f);
      values[c] = lerp(a, b, y.f);
    });
  };

  float result[vectordim];
  blendslice(z.i0 * slicestride, result);
  // One slice deep: the z fraction is not used, not even when it is NaN.
  if (d > 1) {
    float far[vectordim];
    blendslice(z.i1 * slicestride, far);
    percomponent(vectordim, [&](uint32_t c) { result[c] = lerp(result[c], far[c], z.f); });
  }
  percomponent(vectordim, [&](uint32_t c) { writescalar(out + c, result[c]); });
  return 0;
}

struct sample3dfamily {
  template <uint32_t vectordim, typename T>
  static constexpr filterentry member = sample3dfn(sample3d<vectordim, T>);
};

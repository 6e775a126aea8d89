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

// The cell floor(p) as a signed 64-bit index; a NaN, an infinity and
// anything beyond +-2^63 (positions no grid has) give cell 0.
inline int64_t floorcell(float floorp) {
  constexpr float limit = 9223372036854775808.0f;
  return floorp >= -limit && floorp < limit ? static_cast<int64_t>(floorp) : 0;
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
  const float p = static_cast<float>(double(s) * double(c) - 0.5);
  const float floorp = std::floor(p);
  const uint64_t i0 = wrapcell(floorcell(floorp), s);
  return {i0, i0 + 1 == s ? 0 : i0 + 1, p - floorp};
}

// The coordinate is held within [0, 1] before it is scaled. floor(p) lies
// in -1 to s (or s + 1, where s rounds up in single precision), so both
// corners are held within 0 to s - 1; a NaN reads cell 0.
inline axisplace clamped(uint32_t s, float c) {
  float p;
  if (c <= 0.0f)
    p = 0.0f;
  else if (c >= 1.0f)
    p = static_cast<float>(s);
  else
    p = static_cast<float>(double(s) * double(c));
  p = p - 0.5f;
  const float floorp = std::floor(p);
  const uint64_t last = s - 1;
  uint64_t i0 = 0, i1 = 0;
  if (floorp == floorp) {
    const int64_t i = static_cast<int64_t>(floorp);
    i0 = i < 0 ? 0 : (uint64_t(i) < last ? uint64_t(i) : last);
    i1 = uint64_t(i + 1) < last ? uint64_t(i + 1) : last;
  }
  return {i0, i1, p - floorp};
}

inline axisplace placeonaxis(uint32_t s, float c, int32_t wrap) {
  return wrap != 0 ? wrapped(s, c) : clamped(s, c);
}

inline float lerp(float a, float b, float t) { return (b - a) * t + a; }

}  // namespace sample3ddetail

template <uint32_t vectordim, typename T>
uint32_t sample3d(float* out, const scalararray* grid, const uint32_t* dims, const float* coord,
                  const int32_t* wrap) {
  using namespace sample3ddetail;
  const uint32_t w = readscalar(dims), h = readscalar(dims + 1), d = readscalar(dims + 2);
  if (w == 0 || h == 0 || d == 0) {
    percomponent(vectordim, [&](uint32_t c) { writescalar(out + c, 0.0f); });
    return 0;
  }
  const axisplace x = placeonaxis(w, readscalar(coord), readscalar(wrap));
  const axisplace y = placeonaxis(h, readscalar(coord + 1), readscalar(wrap + 1));
  const axisplace z = placeonaxis(d, readscalar(coord + 2), readscalar(wrap + 2));

  // Offsets in 64 bits: a grid of 2^31 - 1 cells on an axis, spaced by its
  // stride, lies beyond 32-bit offsets.
  const T* data = static_cast<const T*>(grid->data);
  const uint64_t stride = grid->stride, row = w, slice = uint64_t(w) * h;
  auto cell = [&](uint64_t xi, uint64_t yi, uint64_t zi) {
    return data + static_cast<size_t>((xi + row * yi + slice * zi) * stride);
  };
  // Along x in rows y0 and y1, then along y.
  auto blendslice = [&](uint64_t zi, float* values) {
    const T* v00 = cell(x.i0, y.i0, zi);
    const T* v10 = cell(x.i1, y.i0, zi);
    const T* v01 = cell(x.i0, y.i1, zi);
    const T* v11 = cell(x.i1, y.i1, zi);
    percomponent(vectordim, [&](uint32_t c) {
      using samplestore::valueof;
      const float a = lerp(valueof(readscalar(v00 + c)), valueof(readscalar(v10 + c)), x.f);
      const float b = lerp(valueof(readscalar(v01 + c)), valueof(readscalar(v11 + c)), x.f);
      values[c] = lerp(a, b, y.f);
    });
  };

  float result[vectordim];
  blendslice(z.i0, result);
  // One slice deep: the z fraction is not used, not even when it is NaN.
  if (d > 1) {
    float far[vectordim];
    blendslice(z.i1, far);
    percomponent(vectordim, [&](uint32_t c) { result[c] = lerp(result[c], far[c], z.f); });
  }
  percomponent(vectordim, [&](uint32_t c) { writescalar(out + c, result[c]); });
  return 0;
}

struct sample3dfamily {
  template <uint32_t vectordim, typename T>
  static constexpr filterentry member = {sample3d<vectordim, T>, nullptr};
};

#include "preintegrate.h"

#include <emmintrin.h>

#include <cmath>

#include "scalarconvert.h"
#include "scalarruns.h"

namespace {

// The running trapezoid integral, in place, four lanes at a time:
// S[k] = ((a[k] + a[k-1]) * 0.5) + S[k-1].
void integrate(float* values, uint32_t n) {
  if (n == 0) return;
  const __m128 half = _mm_set1_ps(0.5f);
  __m128 previous = _mm_load_ps(values);
  __m128 sum = previous;
  for (uint32_t k = 1; k < n; ++k) {
    __m128 current = _mm_load_ps(values + 4 * size_t(k));
    sum = _mm_add_ps(_mm_mul_ps(_mm_add_ps(current, previous), half), sum);
    _mm_store_ps(values + 4 * size_t(k), sum);
    previous = current;
  }
}

// Clamp to [0, 1]: the smaller with 1.0 (a NaN gives 1.0), then the
// larger with 0.0 (-0.0 gives +0.0).
float clampunit(float v) {
  v = v < 1.0f ? v : 1.0f;
  return v > 0.0f ? v : 0.0f;
}

// One table entry (s, e) from the integral and, on the diagonal, from tf's
// own entry at diagonal.
void preintlookup(uint32_t s, uint32_t e, const float* integral, uint32_t tftype,
                  const void* diagonal, float* entry) {
  const uint32_t lo = s < e ? s : e;
  const uint32_t hi = s < e ? e : s;
  const uint32_t d = hi - lo;
  float x;
  if (d == 0) {
    float c[4];
    getvector(c, tftype, diagonal, 4);
    entry[0] = c[0];
    entry[1] = c[1];
    entry[2] = c[2];
    x = c[3];
  } else {
    const float q = 1.0f / static_cast<float>(d);
    const float* upper = integral + 4 * size_t(hi);
    const float* lower = integral + 4 * size_t(lo);
    for (int c = 0; c < 3; ++c) entry[c] = (upper[c] - lower[c]) * q;
    x = static_cast<float>((double(upper[3]) - double(lower[3])) * double(q));
  }
  const float extinction = static_cast<float>(std::exp(-double(x)));
  entry[3] = static_cast<float>((1.0 - double(extinction)) * double(1.0039f));
  for (int c = 0; c < 4; ++c) entry[c] = clampunit(entry[c]);
}

}  // namespace

uint32_t preintbuild(const scalararray* out, const scalararray* tf) {
  const uint32_t n = tf->count;
  if (!(out->count > n && uint64_t(out->count) >= uint64_t(n) * n && out->vectordim == 4 &&
        tf->vectordim == 4))
    return 1;

  void* block = alignedmalloc(size_t(n) * 16, 16);
  if (!block) return 1;
  const scalararray scratch = {type_float, 4, n, 4, block};
  if (tf->type != type_float) {
    if (convert(&scratch, tf) != 0) {
      alignedfree(block);
      return 1;
    }
  } else {
    unop(&scratch, op_copy, tf);
  }
  float* integral = static_cast<float*>(block);
  integrate(integral, n);

  // The diagonal reads tf's entries by its stride, so that no stride makes
  // the reading pass the end of tf's storage.
  const size_t tfstep = size_t(tf->stride) * typesize[tf->type];
  const size_t outstep = size_t(out->stride) * typesize[out->type];
  char* p = static_cast<char*>(out->data);
  for (uint32_t s = 0; s < n; ++s) {
    const char* diagonal = static_cast<const char*>(tf->data) + s * tfstep;
    for (uint32_t e = 0; e < n; ++e, p += outstep) {
      float entry[4];
      preintlookup(s, e, integral, tf->type, diagonal, entry);
      setvector(p, out->type, entry, 4);
    }
  }
  alignedfree(block);
  return 0;
}

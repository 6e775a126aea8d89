#include "preintegrate.h"

#include <emmintrin.h>

#include <cmath>
#include <utility>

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

// One table entry (s, e) as the lanes r, g, b, opacity, from the integral
// and, on the diagonal, from tf's own entry at diagonal. Built in
// registers: reloading narrow stores as one vector would stall.
__m128 preintlookup(uint32_t s, uint32_t e, const float* integral, uint32_t tftype,
                    const void* diagonal) {
  const uint32_t lo = s < e ? s : e;
  const uint32_t hi = s < e ? e : s;
  const uint32_t d = hi - lo;
  __m128 colour;
  float x;
  if (d == 0) {
    float c[4];
    getvector(c, tftype, diagonal, 4);
    colour = _mm_loadu_ps(c);
    x = c[3];
  } else {
    const float q = 1.0f / static_cast<float>(d);
    const float* upper = integral + 4 * size_t(hi);
    const float* lower = integral + 4 * size_t(lo);
    colour = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(upper), _mm_load_ps(lower)), _mm_set1_ps(q));
    x = static_cast<float>((double(upper[3]) - double(lower[3])) * double(q));
  }
  const float extinction = static_cast<float>(std::exp(-double(x)));
  const float opacity = static_cast<float>((1.0 - double(extinction)) * double(1.0039f));
  // (r, g, b, opacity): lanes 0 and 1 of colour, then of (b, opacity, ...).
  const __m128 high = _mm_unpackhi_ps(colour, _mm_set1_ps(opacity));
  const __m128 entry = _mm_shuffle_ps(colour, high, _MM_SHUFFLE(1, 0, 1, 0));
  // Clamp to [0, 1]: the smaller with 1.0 (a NaN gives 1.0), then the
  // larger with 0.0 (-0.0 gives +0.0), as minps and maxps order them.
  return _mm_max_ps(_mm_min_ps(entry, _mm_set1_ps(1.0f)), _mm_setzero_ps());
}

// Whether the storage of the first count vectors of out meets that of the
// first tfcount vectors of tf.
bool overlaps(const scalararray* out, uint64_t count, const scalararray* tf, uint64_t tfcount) {
  const auto storage = [](const scalararray* array, uint64_t vectors) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(array->data);
    const uint64_t bytes =
        vectors == 0 ? 0 : ((vectors - 1) * array->stride + array->vectordim) * typesize[array->type];
    return std::pair<uintptr_t, uint64_t>(start, bytes);
  };
  const auto [outstart, outbytes] = storage(out, count);
  const auto [tfstart, tfbytes] = storage(tf, tfcount);
  return outbytes != 0 && tfbytes != 0 && outstart < tfstart + tfbytes && tfstart < outstart + outbytes;
}

}  // namespace

uint32_t preintbuild(const scalararray* out, const scalararray* tf) {
  const uint32_t n = tf->count;
  // The types index the library's tables.
  if (out->type >= scalartypecount || tf->type >= scalartypecount) return 1;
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
  const uint64_t tfstep = uint64_t(tf->stride) * typesize[tf->type];
  const uint64_t outstep = uint64_t(out->stride) * typesize[out->type];
  char* const table = static_cast<char*>(out->data);
  // Entries (s, e) and (e, s) are equal: each pair is computed once and
  // stored at both places. That changes the order of the writes, which
  // matters only when entries overlap one another (a stride below 4) or
  // tf's storage; those tables are written row by row, entry by entry.
  const bool mirrored = out->stride >= 4 && !overlaps(out, uint64_t(n) * n, tf, n);
  for (uint32_t s = 0; s < n; ++s) {
    const char* diagonal = static_cast<const char*>(tf->data) + s * tfstep;
    for (uint32_t e = mirrored ? s : 0; e < n; ++e) {
      float entry[4];
      _mm_storeu_ps(entry, preintlookup(s, e, integral, tf->type, diagonal));
      setvector(table + (uint64_t(s) * n + e) * outstep, out->type, entry, 4);
      if (mirrored && e != s) setvector(table + (uint64_t(e) * n + s) * outstep, out->type, entry, 4);
    }
  }
  alignedfree(block);
  return 0;
}

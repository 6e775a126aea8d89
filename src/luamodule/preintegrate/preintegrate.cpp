#include "preintegrate.h"

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <utility>

#include "recordstorage.h"
#include "scalarconvert.h"
#include "scalarruns.h"
#include "unitstore.h"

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

// E = e^(-x) in double precision, rounded to single.
inline float extinctionof(float x) { return static_cast<float>(std::exp(-double(x))); }

// The entry (r, g, b, opacity) from a colour and E, each lane clamped to
// [0, 1]. Built in registers: reloading narrow stores as one vector would
// stall.
inline __m128 entryof(__m128 colour, float extinction) {
  const float opacity = static_cast<float>((1.0 - double(extinction)) * double(1.0039f));
  // (r, g, b, opacity): lanes 0 and 1 of colour, then of (b, opacity, ...).
  const __m128 high = _mm_unpackhi_ps(colour, _mm_set1_ps(opacity));
  const __m128 entry = _mm_shuffle_ps(colour, high, _MM_SHUFFLE(1, 0, 1, 0));
  // The smaller with 1.0 (a NaN gives 1.0), then the larger with 0.0
  // (-0.0 gives +0.0), as minps and maxps order them.
  return _mm_max_ps(_mm_min_ps(entry, _mm_set1_ps(1.0f)), _mm_setzero_ps());
}

// A diagonal entry, from tf's own entry at diagonal.
inline __m128 diagonalentry(uint32_t tftype, const void* diagonal) {
  float c[4];
  getvector(c, tftype, diagonal, 4);
  return entryof(_mm_loadu_ps(c), extinctionof(c[3]));
}

// The means between entries lo < hi, q = 1 / (hi - lo): the colour in
// four lanes, the extinction x in double precision rounded to single.
inline __m128 meancolour(const float* integral, uint32_t lo, uint32_t hi, float q) {
  const __m128 difference =
      _mm_sub_ps(_mm_load_ps(integral + 4 * size_t(hi)), _mm_load_ps(integral + 4 * size_t(lo)));
  return _mm_mul_ps(difference, _mm_set1_ps(q));
}
inline float meanextinction(const float* integral, uint32_t lo, uint32_t hi, float q) {
  return static_cast<float>((double(integral[4 * size_t(hi) + 3]) - double(integral[4 * size_t(lo) + 3])) *
                            double(q));
}

// What the table builders share: the running integral S and, at index d
// from 1 on, q = 1 / d rounded to single precision.
struct tablejob {
  uint32_t n;
  const float* integral;
  const float* reciprocals;
  uint32_t tftype;
  const char* tfdata;
  uint64_t tfstep;  // bytes between tf's entries
  char* table;
  uint64_t outstep;  // bytes between the table's entries
};

// One table entry (s, e); diagonal is tf's entry s.
inline __m128 preintlookup(const tablejob& job, uint32_t s, uint32_t e, const void* diagonal) {
  const uint32_t lo = s < e ? s : e;
  const uint32_t hi = s < e ? e : s;
  if (lo == hi) return diagonalentry(job.tftype, diagonal);
  const float q = job.reciprocals[hi - lo];
  return entryof(meancolour(job.integral, lo, hi, q),
                 extinctionof(meanextinction(job.integral, lo, hi, q)));
}

// Entries (s, e) and (e, s) are equal: each pair is computed once and
// stored at both places, by square tiles of the upper half, so that the
// mirrored stores stay within a few rows and pages. The exponentials of a
// tile's row are taken in a loop of their own, the entries built and
// stored in the next.
constexpr uint32_t tile = 16;

// Asks for the storage of the tile after the one being built, rows s0 to
// s1 by columns e0 to e1 and its mirror, so that the stores of the next
// tile do not wait on the table's memory.
void prefetchtile(const tablejob& job, uint32_t s0, uint32_t s1, uint32_t e0, uint32_t e1) {
  const auto rows = [&](uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1) {
    if (c0 >= c1) return;
    const uint64_t bytes = (c1 - c0) * job.outstep;
    for (uint32_t r = r0; r < r1; ++r) {
      const char* start = job.table + (uint64_t(r) * job.n + c0) * job.outstep;
      for (uint64_t k = 0; k < bytes; k += 64) _mm_prefetch(start + k, _MM_HINT_T0);
    }
  };
  rows(s0, s1, e0, e1);
  rows(e0, e1, s0, s1);
}

template <uint32_t type>
void buildmirrored(const tablejob& job) {
  const __m128 scale = _mm_set1_ps(typenorm[type].scale);
  // Locals: the stores may alias job.
  const uint32_t n = job.n;
  const float* const integral = job.integral;
  const float* const reciprocals = job.reciprocals;
  char* const table = job.table;
  const uint64_t outstep = job.outstep;
  const auto at = [&](uint32_t s, uint32_t e) { return table + (uint64_t(s) * n + e) * outstep; };
  for (uint32_t s0 = 0; s0 < n; s0 += tile) {
    const uint32_t s1 = n - s0 < tile ? n : s0 + tile;
    for (uint32_t e0 = s0; e0 < n; e0 += tile) {
      const uint32_t e1 = n - e0 < tile ? n : e0 + tile;
      prefetchtile(job, s0, s1, e1, n - e1 < tile ? n : e1 + tile);
      for (uint32_t s = s0; s < s1; ++s) {
        uint32_t first = e0;
        if (e0 == s0) {
          storeunit<type>(at(s, s), diagonalentry(job.tftype, job.tfdata + s * job.tfstep), scale);
          first = s + 1;
        }
        float extinction[tile];
        for (uint32_t e = first; e < e1; ++e)
          extinction[e - e0] = extinctionof(meanextinction(integral, s, e, reciprocals[e - s]));
        for (uint32_t e = first; e < e1; ++e) {
          const __m128 entry = entryof(meancolour(integral, s, e, reciprocals[e - s]), extinction[e - e0]);
          storeunit<type>(at(s, e), entry, scale);
          storeunit<type>(at(e, s), entry, scale);
        }
      }
    }
  }
}

// Row by row, entry by entry: the order that decides what stays where
// entries overlap one another or tf's storage.
template <uint32_t type>
void buildinorder(const tablejob& job) {
  const __m128 scale = _mm_set1_ps(typenorm[type].scale);
  char* p = job.table;
  for (uint32_t s = 0; s < job.n; ++s) {
    const char* diagonal = job.tfdata + s * job.tfstep;
    for (uint32_t e = 0; e < job.n; ++e, p += job.outstep)
      storeunit<type>(p, preintlookup(job, s, e, diagonal), scale);
  }
}

template <uint32_t type>
void buildtable(const tablejob& job, bool mirrored) {
  if (mirrored)
    buildmirrored<type>(job);
  else
    buildinorder<type>(job);
}

// The builders by out's type.
using tablebuilder = void (*)(const tablejob& job, bool mirrored);
template <uint32_t... types>
constexpr std::array<tablebuilder, scalartypecount> tablebuilders(std::integer_sequence<uint32_t, types...>) {
  return {buildtable<types>...};
}
const auto tablebuildtable = tablebuilders(std::make_integer_sequence<uint32_t, scalartypecount>());

// Whether the storage of the first count vectors of out meets that of the
// first tfcount vectors of tf.
bool overlaps(const scalararray* out, uint64_t count, const scalararray* tf, uint64_t tfcount) {
  using wide = unsigned __int128;
  const wide outstart = reinterpret_cast<uintptr_t>(out->data);
  const wide tfstart = reinterpret_cast<uintptr_t>(tf->data);
  const wide outbytes = stridedbytes(out, count);
  const wide tfbytes = stridedbytes(tf, tfcount);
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

  // The scratch array, then the n reciprocals.
  void* block = alignedmalloc(size_t(n) * 20, 16);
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
  float* reciprocals = integral + 4 * size_t(n);
  for (uint32_t d = 1; d < n; ++d) reciprocals[d] = 1.0f / static_cast<float>(d);

  // The diagonal reads tf's entries by its stride, so that no stride makes
  // the reading pass the end of tf's storage.
  const tablejob job = {n,
                        integral,
                        reciprocals,
                        tf->type,
                        static_cast<const char*>(tf->data),
                        uint64_t(tf->stride) * typesize[tf->type],
                        static_cast<char*>(out->data),
                        uint64_t(out->stride) * typesize[out->type]};
  // The order of the writes matters only when entries overlap one another
  // (a stride below 4) or tf's storage.
  const bool mirrored = out->stride >= 4 && !overlaps(out, uint64_t(n) * n, tf, n);
  tablebuildtable[out->type](job, mirrored);
  alignedfree(block);
  return 0;
}

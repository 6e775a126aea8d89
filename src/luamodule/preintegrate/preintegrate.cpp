#include "preintegrate.h"

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <utility>

#include "extinction.h"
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

// Each lane clamped to [0, 1]: the smaller with 1.0 (a NaN gives 1.0), then
// the larger with 0.0 (-0.0 gives +0.0), as minps and maxps order them.
inline __m128 clampunit(__m128 v) {
  return _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_setzero_ps());
}

// The entry (r, g, b, opacity) from a colour and E, each lane clamped to
// [0, 1]. Built in registers: reloading narrow stores as one vector would
// stall.
inline __m128 entryof(__m128 colour, float extinction) {
  const float opacity = static_cast<float>((1.0 - double(extinction)) * double(1.0039f));
  // (r, g, b, opacity): lanes 0 and 1 of colour, then of (b, opacity, ...).
  const __m128 high = _mm_unpackhi_ps(colour, _mm_set1_ps(opacity));
  return clampunit(_mm_shuffle_ps(colour, high, _MM_SHUFFLE(1, 0, 1, 0)));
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

// What the table builders share: the running integral S, the same in one
// array per channel, and, at index d from 1 on, q = 1 / d rounded to
// single precision.
struct tablejob {
  uint32_t n;
  const float* integral;
  const float* channels[4];  // S[k] of r, g, b, w at k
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

// The block of entries (sb + i, eb + j), i and j from 0 to 3, for
// sb + 3 < eb: per row the channels of its four entries in four lanes
// each (the same operations as preintlookup, lane by lane), the
// exponentials of all sixteen side by side, then one vector per entry.
[[gnu::always_inline]] inline void blockentries(const tablejob& job, uint32_t sb, uint32_t eb,
                                                __m128 entries[4][4]) {
  const float* const* channels = job.channels;
  __m128 q[4], x[4], extinction[4];
#pragma GCC unroll 4
  for (uint32_t i = 0; i < 4; ++i) {
    // x = (S[e].w - S[s].w) * q in double, rounded to single.
    q[i] = _mm_loadu_ps(job.reciprocals + (eb - sb - i));
    const __m128 w = _mm_loadu_ps(channels[3] + eb);
    const __m128d ws = _mm_set1_pd(double(channels[3][sb + i]));
    const __m128d low = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(w), ws), _mm_cvtps_pd(q[i]));
    const __m128d high = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(w, w)), ws),
                                    _mm_cvtps_pd(_mm_movehl_ps(q[i], q[i])));
    x[i] = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
  }
  extinctions<4>(x, extinction);
  const __m128d one = _mm_set1_pd(1.0), factor = _mm_set1_pd(double(1.0039f));
#pragma GCC unroll 4
  for (uint32_t i = 0; i < 4; ++i) {
    __m128 lanes[4];
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c)
      lanes[c] = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(channels[c] + eb), _mm_set1_ps(channels[c][sb + i])), q[i]);
    // Opacity = (1 - E) * 1.0039 in double, rounded to single.
    const __m128 e = extinction[i];
    const __m128d low = _mm_mul_pd(_mm_sub_pd(one, _mm_cvtps_pd(e)), factor);
    const __m128d high = _mm_mul_pd(_mm_sub_pd(one, _mm_cvtps_pd(_mm_movehl_ps(e, e))), factor);
    lanes[3] = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
#pragma GCC unroll 4
    for (__m128& l : lanes) l = clampunit(l);
    _MM_TRANSPOSE4_PS(lanes[0], lanes[1], lanes[2], lanes[3]);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) entries[i][k] = lanes[k];
  }
}

// Entries (s, e) and (e, s) are equal: each pair is computed once and
// stored at both places. Blocks of 4 x 4 entries above the diagonal are
// built four entries at a time and stored as four runs of four in their
// rows and, mirrored, four runs of four in the rows of their columns. The
// blocks go by square tiles of the upper half, so that the mirrored stores
// stay within a few rows and pages; entries on and next to the diagonal
// and at the table's far edges go one pair at a time.
constexpr uint32_t tile = 16;
constexpr uint32_t block = 4;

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

// Stores the block of entries (sb + i, eb + j) at (sb + i, eb + j) and
// (eb + j, sb + i). Compact one-byte entries go as 16-byte rows, their
// mirror transposed in registers.
template <uint32_t type>
[[gnu::always_inline]] inline void storeblock(const tablejob& job, uint32_t sb, uint32_t eb,
                                              const __m128 entries[block][block], __m128 scale) {
  const uint64_t outstep = job.outstep, rowbytes = uint64_t(job.n) * outstep;
  // Entry (sb, eb) and its mirror (eb, sb); the others lie whole rows and
  // entries from them.
  char* const upper = job.table + (uint64_t(sb) * job.n + eb) * outstep;
  char* const mirror = job.table + (uint64_t(eb) * job.n + sb) * outstep;
  if constexpr (sizeof(scalarof<type>) == 1) {
    if (outstep == 4) {
      __m128 rows[block];
#pragma GCC unroll 4
      for (uint32_t i = 0; i < block; ++i) {
        const __m128i bytes = unitbytes4<type>(entries[i], scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + i * rowbytes), bytes);
        rows[i] = _mm_castsi128_ps(bytes);
      }
      _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
#pragma GCC unroll 4
      for (uint32_t j = 0; j < block; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mirror + j * rowbytes), _mm_castps_si128(rows[j]));
      return;
    }
  }
#pragma GCC unroll 4
  for (uint32_t i = 0; i < block; ++i)
#pragma GCC unroll 4
    for (uint32_t j = 0; j < block; ++j) {
      storeunit<type>(upper + i * rowbytes + j * outstep, entries[i][j], scale);
      storeunit<type>(mirror + j * rowbytes + i * outstep, entries[i][j], scale);
    }
}

// The mirrored builder, for an out whose entries (4 scalars or more apart)
// meet neither one another nor tf's storage.
template <uint32_t type>
void buildmirrored(const tablejob& job) {
  const __m128 scale = _mm_set1_ps(typenorm[type].scale);
  // Locals: the stores may alias job.
  const uint32_t n = job.n;
  char* const table = job.table;
  const uint64_t outstep = job.outstep;
  const auto at = [&](uint32_t s, uint32_t e) { return table + (uint64_t(s) * n + e) * outstep; };
  const auto pair = [&](uint32_t s, uint32_t e) {
    const __m128 entry = preintlookup(job, s, e, job.tfdata + s * job.tfstep);
    storeunit<type>(at(s, e), entry, scale);
    if (e != s) storeunit<type>(at(e, s), entry, scale);
  };
  for (uint32_t s0 = 0; s0 < n; s0 += tile) {
    const uint32_t s1 = n - s0 < tile ? n : s0 + tile;
    for (uint32_t e0 = s0; e0 < n; e0 += tile) {
      const uint32_t e1 = n - e0 < tile ? n : e0 + tile;
      prefetchtile(job, s0, s1, e1, n - e1 < tile ? n : e1 + tile);
      for (uint32_t sb = s0; sb < s1; sb += block)
        for (uint32_t eb = e0; eb < e1; eb += block) {
          if (eb >= sb + block && eb + block <= e1 && sb + block <= s1) {
            __m128 entries[block][block];
            blockentries(job, sb, eb, entries);
            storeblock<type>(job, sb, eb, entries, scale);
            continue;
          }
          const uint32_t slast = s1 - sb < block ? s1 : sb + block;
          const uint32_t elast = e1 - eb < block ? e1 : eb + block;
          for (uint32_t s = sb; s < slast; ++s)
            for (uint32_t e = eb > s ? eb : s; e < elast; ++e) pair(s, e);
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
  using wide = checkedsize;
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

  // The scratch array, then the n reciprocals, then the integral by channel.
  void* block = alignedmalloc(size_t(n) * 36, 16);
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
  float* channels = reciprocals + n;
  for (uint32_t c = 0; c < 4; ++c)
    for (uint32_t k = 0; k < n; ++k) channels[size_t(c) * n + k] = integral[4 * size_t(k) + c];

  // The diagonal reads tf's entries by its stride, so that no stride makes
  // the reading pass the end of tf's storage.
  const tablejob job = {n,
                        integral,
                        {channels, channels + n, channels + 2 * size_t(n), channels + 3 * size_t(n)},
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

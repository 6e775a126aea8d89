// E = e^(-x) for four extinctions at once, each lane equal to the bits of
// static_cast<float>(std::exp(-double(x))), the rounding of the C
// library's double result.
//
// Two lanes of doubles at a time: x is reduced by k ln 2 / 32 to
// |r| <= ln 2 / 64 (within 2^-45.7 absolute for |x| <= `reach`: the
// constant's and the product's roundings), e^r is summed from its Taylor
// series to degree 5 (truncation below 2^-48.5 relative), then multiplied
// by 2^(k / 32) from a table and the exponent field. The result is within
// 2^-45 relative of e^-x, that is 2^8 ulps of double, and the library's
// within one ulp, so the two round to the same float unless the result
// lies within `ambiguous` ulps of double of a halfway point between two
// floats: then, and for |x| beyond `reach` or NaN, the lane takes the
// library call. About one lane in 2^16 does.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace extinctiondetail {

constexpr double reach = 80.0;  // e^80 and e^-80 are normal floats
// Ulps of double (of 2^29 per float ulp) around a halfway point within
// which the rounding is left to the library; 2^12 is far above the bound
// of 2^8 + 1 that the errors allow.
constexpr int64_t ambiguous = int64_t(1) << 12;

// 2^(j / 32) for j = 0 to 31, each within one ulp of double.
struct powertable {
  double value[32];
  powertable() {
    for (int j = 0; j < 32; ++j) value[j] = std::exp2(j / 32.0);
  }
};
inline const powertable powers;

// e^t for n pairs of lanes, step by step across all of them: each one's
// chain of dependent operations is long, and n of them side by side keep
// the arithmetic units busy.
template <int n>
[[gnu::always_inline]] inline void exp2lanes(const __m128d t[n], __m128d y[n]) {
  const __m128d invln2 = _mm_set1_pd(32 * 1.4426950408889634074);
  const __m128d ln2 = _mm_set1_pd(0.69314718055994530942 / 32);
  // Adding 1.5 * 2^52 rounds to an integer k (ties to even) and leaves it
  // in the low bits; for |x| <= reach, |k| <= 3694.
  const __m128d shifter = _mm_set1_pd(6755399441055744.0);
  __m128d shifted[n], r[n];
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) {
    shifted[i] = _mm_add_pd(_mm_mul_pd(t[i], invln2), shifter);
    const __m128d k = _mm_sub_pd(shifted[i], shifter);
    r[i] = _mm_sub_pd(t[i], _mm_mul_pd(k, ln2));
  }
  // e^r = (1 + r) + r^2 (1/2 + r/6) + r^4 (1/24 + r/120), by Estrin.
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) {
    const __m128d r2 = _mm_mul_pd(r[i], r[i]);
    const __m128d r4 = _mm_mul_pd(r2, r2);
    const __m128d a = _mm_add_pd(_mm_set1_pd(1.0), r[i]);
    const __m128d b = _mm_add_pd(_mm_set1_pd(0.5), _mm_mul_pd(r[i], _mm_set1_pd(1.0 / 6)));
    const __m128d c = _mm_add_pd(_mm_set1_pd(1.0 / 24), _mm_mul_pd(r[i], _mm_set1_pd(1.0 / 120)));
    y[i] = _mm_add_pd(_mm_add_pd(a, _mm_mul_pd(r2, b)), _mm_mul_pd(r4, c));
  }
  // e^t = 2^(k / 32) e^r: the table's 2^(j / 32), j = k mod 32, and the
  // rest of k, in [-116, 116] within reach, moved into the exponent (y
  // stays normal).
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) {
    const __m128i bits = _mm_castpd_si128(shifted[i]);
    const int j0 = _mm_cvtsi128_si32(bits) & 31, j1 = _mm_cvtsi128_si32(_mm_srli_si128(bits, 8)) & 31;
    const __m128d p = _mm_mul_pd(y[i], _mm_setr_pd(powers.value[j0], powers.value[j1]));
    const __m128i scale = _mm_slli_epi64(_mm_andnot_si128(_mm_set1_epi64x(31), bits), 47);
    y[i] = _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(p), scale));
  }
}

// Lanes (as a 4-bit mask) of the four results low (lanes 0, 1) and high
// (2, 3) that lie too close to a float halfway point: the low 29 bits of
// the significand within `ambiguous` of 2^28.
inline int ambiguouslanes(__m128d low, __m128d high) {
  // The low words of the four doubles, which hold those 29 bits.
  const __m128i words = _mm_castps_si128(
      _mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i centred = _mm_sub_epi32(_mm_and_si128(words, _mm_set1_epi32((1 << 29) - 1)),
                                        _mm_set1_epi32(1 << 28));
  const __m128i inside =
      _mm_and_si128(_mm_cmpgt_epi32(centred, _mm_set1_epi32(int32_t(-ambiguous - 1))),
                    _mm_cmpgt_epi32(_mm_set1_epi32(int32_t(ambiguous + 1)), centred));
  return _mm_movemask_ps(_mm_castsi128_ps(inside));
}

}  // namespace extinctiondetail

inline float extinctionof(float x) { return static_cast<float>(std::exp(-double(x))); }

namespace extinctiondetail {

// e with the lanes of the mask replaced by the library's results for x.
[[gnu::noinline]] inline __m128 fromlibrary(__m128 e, __m128 x, int mask) {
  alignas(16) float lanes[4], xs[4];
  _mm_store_ps(lanes, e);
  _mm_store_ps(xs, x);
  for (int lane = 0; lane < 4; ++lane)
    if (mask & (1 << lane)) lanes[lane] = extinctionof(xs[lane]);
  return _mm_load_ps(lanes);
}

}  // namespace extinctiondetail

// E for n groups of four extinctions, side by side.
template <int n>
[[gnu::always_inline]] inline void extinctions(const __m128 x[n], __m128 e[n]) {
  using namespace extinctiondetail;
  const __m128 bound = _mm_set1_ps(float(reach));
  int library[n];
  __m128d t[2 * n], y[2 * n];
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x[i]);
    // NaN compares false: out of reach.
    library[i] = _mm_movemask_ps(_mm_cmple_ps(magnitude, bound)) ^ 0xF;
    // Lanes out of reach compute a value of no meaning, replaced below.
    const __m128 negated = _mm_xor_ps(x[i], _mm_set1_ps(-0.0f));
    t[2 * i] = _mm_cvtps_pd(negated);
    t[2 * i + 1] = _mm_cvtps_pd(_mm_movehl_ps(negated, negated));
  }
  exp2lanes<2 * n>(t, y);
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) {
    library[i] |= ambiguouslanes(y[2 * i], y[2 * i + 1]);
    e[i] = _mm_movelh_ps(_mm_cvtpd_ps(y[2 * i]), _mm_cvtpd_ps(y[2 * i + 1]));
    if (library[i]) e[i] = fromlibrary(e[i], x[i], library[i]);
  }
}

inline __m128 extinction4(__m128 x) {
  __m128 e;
  extinctions<1>(&x, &e);
  return e;
}

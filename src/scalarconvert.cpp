#include "scalarconvert.h"

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "checks.h"
#include "typerun.h"
#include "typetable.h"

namespace {

// The value ranges that conversions map between, each in its own type's
// representation. float's pair depends on the other side's signedness.
const float floatrange_unsigned[2] = {0.0f, 1.0f};
const float floatrange_signed[2] = {-1.0f, 1.0f};
const int8_t int8range[2] = {-127, 127};
const uint8_t uint8range[2] = {0, 255};
const int16_t int16range[2] = {-32767, 32767};
const uint16_t uint16range[2] = {0, 65535};
const int32_t int32range[2] = {INT32_MIN, INT32_MAX};
const uint32_t uint32range[2] = {0, UINT32_MAX};

// Row: the other type's signedness; column: the type whose pair it is.
const void* const typeranges[2 * scalartypecount] = {
    floatrange_unsigned, int8range, uint8range, int16range, uint16range, int32range, uint32range,
    floatrange_signed,   int8range, uint8range, int16range, uint16range, int32range, uint32range,
};

using typeconvertfn = void (*)(const scalararray* sarrayOut, const void* outpair,
                               const scalararray* sarrayIn, const void* inpair);

template <typename T>
constexpr bool is32bit = std::is_integral_v<T> && sizeof(T) == 4;

// Working precisions: `value` holds x, a, b, b - a and r; `op` carries the
// four operations of the mapping, s and c.
template <typename Out, typename In>
struct precision {
  using value = std::conditional_t<is32bit<In>, double, float>;
  using op = std::conditional_t<is32bit<In> || std::is_same_v<Out, uint32_t>, double, float>;
};

template <typename Out, typename In>
struct mapping {
  using value = typename precision<Out, In>::value;
  using op = typename precision<Out, In>::op;
  value a, b, r;
  op c, s;
  // Integer bounds of the output pair, for the store.
  double low, high;

  mapping(const Out* outpair, const In* inpair) {
    a = static_cast<value>(inpair[0]);
    b = static_cast<value>(inpair[1]);
    c = static_cast<op>(outpair[0]);
    s = static_cast<op>(outpair[1]) - c;
    r = value(1) / (b - a);
    low = static_cast<double>(outpair[0]);
    high = static_cast<double>(outpair[1]);
  }

  Out operator()(In stored) const {
    value x = static_cast<value>(stored);
    if (a > x)
      x = a;
    else if (x > b)
      x = b;
    const op y = ((static_cast<op>(x) - static_cast<op>(a)) * s) * static_cast<op>(r) + c;
    return store(y);
  }

  // Truncation toward zero, held within the output pair; a NaN gives the
  // integer-indefinite value for int32 and 0 for the other integers.
  Out store(op y) const {
    if constexpr (std::is_same_v<Out, float>) {
      return static_cast<float>(y);
    } else {
      if (y != y) return std::is_same_v<Out, int32_t> ? Out(INT32_MIN) : Out(0);
      double t = std::trunc(static_cast<double>(y));
      if (t > high) t = high;
      if (t < low) t = low;
      return static_cast<Out>(t);
    }
  }
};

// Four lanes of a mapping whose every operation is single precision: SSE
// lane arithmetic rounds exactly as the scalar code does, so the lanes
// give the scalar results bit for bit. Mappings that work in double keep
// the scalar loop.
template <typename Out, typename In>
constexpr bool fourlane = std::is_same_v<typename precision<Out, In>::op, float>;

// Four stored scalars as four floats (every 8- and 16-bit value is exact).
inline __m128 loadlanes(const float* in) { return _mm_loadu_ps(in); }
inline __m128i loadbytes(const void* in) {
  int32_t word;
  std::memcpy(&word, in, sizeof word);
  return _mm_cvtsi32_si128(word);
}
inline __m128 loadlanes(const int8_t* in) {
  __m128i v = loadbytes(in);
  v = _mm_unpacklo_epi8(v, v);
  v = _mm_unpacklo_epi16(v, v);
  return _mm_cvtepi32_ps(_mm_srai_epi32(v, 24));
}
inline __m128 loadlanes(const uint8_t* in) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(loadbytes(in), zero), zero));
}
inline __m128 loadlanes(const int16_t* in) {
  __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128 loadlanes(const uint16_t* in) {
  __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}

// Four truncations in 32-bit lanes, narrowed to the output width. The
// values lie within the output pair, so no saturation of the packs takes
// effect, except on a NaN's indefinite value 0x80000000 (see below).
// uint16 is biased into the signed range and back.
inline void storebytes(void* out, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(out, &word, sizeof word);
}
// A NaN's indefinite value becomes the narrow outputs' NaN result 0; no
// pair of an 8- or 16-bit type reaches that value otherwise.
inline __m128i nanzero(__m128i t) {
  return _mm_andnot_si128(_mm_cmpeq_epi32(t, _mm_set1_epi32(INT32_MIN)), t);
}
inline void storelanes(int8_t* out, __m128i t) {
  const __m128i halves = _mm_packs_epi32(nanzero(t), nanzero(t));
  storebytes(out, _mm_packs_epi16(halves, halves));
}
// The unsigned saturation takes the indefinite value to 0 by itself.
inline void storelanes(uint8_t* out, __m128i t) {
  const __m128i halves = _mm_packs_epi32(t, t);
  storebytes(out, _mm_packus_epi16(halves, halves));
}
inline void storelanes(int16_t* out, __m128i t) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(nanzero(t), nanzero(t)));
}
inline void storelanes(uint16_t* out, __m128i t) {
  const __m128i biased = _mm_sub_epi32(nanzero(t), _mm_set1_epi32(32768));
  const __m128i packed = _mm_xor_si128(_mm_packs_epi32(biased, biased), _mm_set1_epi16(-32768));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
}
// The indefinite value is int32's NaN result.
inline void storelanes(int32_t* out, __m128i t) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), t);
}

template <typename Out, typename In>
struct lanemapping {
  __m128 a, b, r, c, s;
  // The output pair as single precision carries it.
  __m128 low, high;

  explicit lanemapping(const mapping<Out, In>& map)
      : a(_mm_set1_ps(map.a)), b(_mm_set1_ps(map.b)), r(_mm_set1_ps(map.r)),
        c(_mm_set1_ps(map.c)), s(_mm_set1_ps(map.s)),
        low(_mm_set1_ps(static_cast<float>(map.low))),
        high(_mm_set1_ps(static_cast<float>(map.high))) {}

  // The scalar clamp: a > x gives a, else x > b gives b; a NaN passes.
  __m128 operator()(__m128 x) const {
    x = _mm_min_ps(b, _mm_max_ps(a, x));
    return _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(x, a), s), r), c);
  }

  void store(float* out, __m128 y) const { _mm_storeu_ps(out, y); }

  // Truncation toward zero held within the pair, as the scalar store. The
  // hold lets a NaN through to the truncation, which gives it the
  // indefinite value 0x80000000 for the narrowing to settle. The pair's
  // ends are integers exact in single precision except int32's top,
  // carried as 2^31, which truncates to 0x80000000 as well and is turned
  // into 0x7FFFFFFF; holding before or after truncating is then the same.
  template <typename T>
  void store(T* out, __m128 y) const {
    const __m128 held = _mm_min_ps(high, _mm_max_ps(low, y));
    __m128i t = _mm_cvttps_epi32(held);
    if constexpr (sizeof(T) == 4)
      t = _mm_xor_si128(t, _mm_castps_si128(_mm_cmpge_ps(held, _mm_set1_ps(2147483648.0f))));
    storelanes(out, t);
  }
};

// The main pass of a compact run: scalars is a multiple of four.
template <typename Out, typename In>
void convertgroups(Out* out, const In* in, size_t scalars, const mapping<Out, In>& map) {
  if constexpr (fourlane<Out, In>) {
    const lanemapping<Out, In> lanes(map);
    for (size_t k = 0; k < scalars; k += 4) lanes.store(out + k, lanes(loadlanes(in + k)));
  } else {
    for (size_t k = 0; k < scalars; ++k) writescalar(out + k, map(readscalar(in + k)));
  }
}

template <typename Out, typename In>
void typeconvert(const scalararray* sarrayOut, const void* outpair, const scalararray* sarrayIn,
                 const void* inpair) {
  const mapping<Out, In> map(static_cast<const Out*>(outpair), static_cast<const In*>(inpair));
  typerun<Out, In>(
      sarrayOut, sarrayIn, map,
      [&map](Out* out, const In* in, size_t scalars) { convertgroups(out, in, scalars, map); },
      line_typeconvert);
}

struct typeconvertfamily {
  template <typename Out, typename In>
  static constexpr typeconvertfn member = typeconvert<Out, In>;
};

// Index: output type * 7 + input type; every pair maps its own ranges.
constexpr auto typeconverttable = typepairtable<typeconvertfamily>();

}  // namespace

uint32_t convert(const scalararray* sarrayOut, const scalararray* sarrayIn) {
  if (sarrayIn->vectordim != sarrayOut->vectordim) return 1;
  bool ok = checked(sarrayIn->stride != 0, line_convertinstride, expr_instride);
  ok &= checked(sarrayOut->stride != 0, line_convertoutstride, expr_outstride);
  ok &= checked(sarrayIn->vectordim > 0 && sarrayIn->vectordim < 5, line_convertvectordim,
                expr_invectordim);
  if (!ok) return 1;
  const uint32_t out = sarrayOut->type;
  const uint32_t in = sarrayIn->type;
  typeconverttable[out * scalartypecount + in](
      sarrayOut, typeranges[typesigned[in] * scalartypecount + out], sarrayIn,
      typeranges[typesigned[out] * scalartypecount + in]);
  return 0;
}

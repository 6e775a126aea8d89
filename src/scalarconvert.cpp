#include "scalarconvert.h"

#include <cmath>
#include <array>
#include <type_traits>
#include <utility>

#include "checks.h"
#include "typerun.h"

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

template <typename Out, typename In>
void typeconvert(const scalararray* sarrayOut, const void* outpair, const scalararray* sarrayIn,
                 const void* inpair) {
  const mapping<Out, In> map(static_cast<const Out*>(outpair), static_cast<const In*>(inpair));
  typerun<Out, In>(sarrayOut, sarrayIn, map, line_typeconvert);
}

template <size_t... index>
constexpr std::array<typeconvertfn, sizeof...(index)> converttable(std::index_sequence<index...>) {
  return {typeconvert<scalarof<index / scalartypecount>, scalarof<index % scalartypecount>>...};
}

// Index: output type * 7 + input type.
constexpr auto typeconverttable =
    converttable(std::make_index_sequence<scalartypecount * scalartypecount>());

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

#include "scalarconvert.h"

#include <cmath>
#include <array>
#include <type_traits>
#include <utility>

#include "checks.h"
#include "scalarruns.h"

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
void convertvector(Out* out, const In* in, uint32_t vectordim, const mapping<Out, In>& map) {
  switch (vectordim) {
    case 4: out[3] = map(in[3]); [[fallthrough]];
    case 3: out[2] = map(in[2]); [[fallthrough]];
    case 2: out[1] = map(in[1]); [[fallthrough]];
    case 1: out[0] = map(in[0]);
  }
}

template <typename Out, typename In>
void typeconvert(const scalararray* sarrayOut, const void* outpair, const scalararray* sarrayIn,
                 const void* inpair) {
  const mapping<Out, In> map(static_cast<const Out*>(outpair), static_cast<const In*>(inpair));
  const uint32_t count = sarrayOut->count < sarrayIn->count ? sarrayOut->count : sarrayIn->count;
  rundesc<2> desc;
  desc.vectordim = sarrayOut->vectordim;
  if (desc.vectordim == 0) return;
  desc.stride[retstride] = sarrayOut->stride;
  desc.stride[arg0stride] = sarrayIn->stride;
  desc.total = count * desc.vectordim;
  if (sarrayOut->stride == desc.vectordim && sarrayIn->stride == desc.vectordim) {
    desc.vectordim = 4;
    desc.stride[retstride] = 4;
    desc.stride[arg0stride] = 4;
  }
  desc.count = desc.total / desc.vectordim;

  Out* out = static_cast<Out*>(sarrayOut->data);
  const In* in = static_cast<const In*>(sarrayIn->data);
  do {
    const uint32_t vectordim = desc.vectordim;
    const uint32_t outstride = desc.stride[retstride];
    const uint32_t instride = desc.stride[arg0stride];
    if (vectordim == 4 && outstride == 4 && instride == 4) {
      // The main pass of a compact run: one flat loop.
      const size_t scalars = size_t(desc.count) * 4;
      for (size_t k = 0; k < scalars; ++k) out[k] = map(in[k]);
      out += scalars;
      in += scalars;
    } else if (vectordim >= 1 && vectordim <= 4) {
      for (uint32_t i = 0; i < desc.count; ++i, out += outstride, in += instride)
        convertvector(out, in, vectordim, map);
    } else {
      checked(false, line_typeconvert, expr_nevergethere);
    }
    nextpass(desc);
  } while (desc.total != 0);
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

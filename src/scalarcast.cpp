#include "scalarcast.h"

#include <type_traits>

#include "checks.h"
#include "floattoint.h"
#include "typerun.h"

namespace {

// One scalar as a number. Integers convert modulo the output width, which
// sign- or zero-extends by the input's signedness and keeps the low bits
// when narrowing; floats truncate as the x86 conversions do; the 32-bit
// integers reach float through an exact double, so they are rounded once.
template <typename Out, typename In>
struct castscalar {
  Out operator()(In v) const {
    if constexpr (std::is_same_v<Out, float> && sizeof(In) == 4 && !std::is_same_v<In, float>)
      return static_cast<float>(static_cast<double>(v));
    else if constexpr (std::is_same_v<In, float> && !std::is_same_v<Out, float>)
      return truncstore<Out>(v);
    else
      return static_cast<Out>(v);
  }
};

template <typename Out, typename In>
void typecast(const scalararray* sarrayOut, const scalararray* sarrayIn) {
  typerun<Out, In>(sarrayOut, sarrayIn, castscalar<Out, In>(), line_typecast);
}

// One member per distinct bit movement: a narrowing store keeps the low
// bits whatever the signedness, a widening load depends only on the
// input's signedness, so the unsigned type of a width stands for both.
constexpr typecastfn typecast_floatfromfloat = typecast<float, float>;
constexpr typecastfn typecast_floatfromint8 = typecast<float, int8_t>;
constexpr typecastfn typecast_floatfromuint8 = typecast<float, uint8_t>;
constexpr typecastfn typecast_floatfromint16 = typecast<float, int16_t>;
constexpr typecastfn typecast_floatfromuint16 = typecast<float, uint16_t>;
constexpr typecastfn typecast_floatfromint32 = typecast<float, int32_t>;
constexpr typecastfn typecast_floatfromuint32 = typecast<float, uint32_t>;
constexpr typecastfn typecast_8bitfromfloat = typecast<uint8_t, float>;
constexpr typecastfn typecast_8bitfrom8bit = typecast<uint8_t, uint8_t>;
constexpr typecastfn typecast_8bitfrom16bit = typecast<uint8_t, uint16_t>;
constexpr typecastfn typecast_8bitfrom32bit = typecast<uint8_t, uint32_t>;
constexpr typecastfn typecast_16bitfromfloat = typecast<uint16_t, float>;
constexpr typecastfn typecast_16bitfromint8 = typecast<uint16_t, int8_t>;
constexpr typecastfn typecast_16bitfromuint8 = typecast<uint16_t, uint8_t>;
constexpr typecastfn typecast_16bitfrom16bit = typecast<uint16_t, uint16_t>;
constexpr typecastfn typecast_16bitfrom32bit = typecast<uint16_t, uint32_t>;
constexpr typecastfn typecast_int32fromfloat = typecast<int32_t, float>;
constexpr typecastfn typecast_uint32fromfloat = typecast<uint32_t, float>;
constexpr typecastfn typecast_32bitfromint8 = typecast<uint32_t, int8_t>;
constexpr typecastfn typecast_32bitfromuint8 = typecast<uint32_t, uint8_t>;
constexpr typecastfn typecast_32bitfromint16 = typecast<uint32_t, int16_t>;
constexpr typecastfn typecast_32bitfromuint16 = typecast<uint32_t, uint16_t>;
constexpr typecastfn typecast_32bitfrom32bit = typecast<uint32_t, uint32_t>;

}  // namespace

// Rows by output type, columns by input type, both in scalartype order.
const typecastfn typecasttable[scalartypecount * scalartypecount] = {
    typecast_floatfromfloat, typecast_floatfromint8,   typecast_floatfromuint8,
    typecast_floatfromint16, typecast_floatfromuint16, typecast_floatfromint32,
    typecast_floatfromuint32,

    typecast_8bitfromfloat,  typecast_8bitfrom8bit,    typecast_8bitfrom8bit,
    typecast_8bitfrom16bit,  typecast_8bitfrom16bit,   typecast_8bitfrom32bit,
    typecast_8bitfrom32bit,

    typecast_8bitfromfloat,  typecast_8bitfrom8bit,    typecast_8bitfrom8bit,
    typecast_8bitfrom16bit,  typecast_8bitfrom16bit,   typecast_8bitfrom32bit,
    typecast_8bitfrom32bit,

    typecast_16bitfromfloat, typecast_16bitfromint8,   typecast_16bitfromuint8,
    typecast_16bitfrom16bit, typecast_16bitfrom16bit,  typecast_16bitfrom32bit,
    typecast_16bitfrom32bit,

    typecast_16bitfromfloat, typecast_16bitfromint8,   typecast_16bitfromuint8,
    typecast_16bitfrom16bit, typecast_16bitfrom16bit,  typecast_16bitfrom32bit,
    typecast_16bitfrom32bit,

    typecast_int32fromfloat, typecast_32bitfromint8,   typecast_32bitfromuint8,
    typecast_32bitfromint16, typecast_32bitfromuint16, typecast_32bitfrom32bit,
    typecast_32bitfrom32bit,

    typecast_uint32fromfloat, typecast_32bitfromint8,  typecast_32bitfromuint8,
    typecast_32bitfromint16, typecast_32bitfromuint16, typecast_32bitfrom32bit,
    typecast_32bitfrom32bit,
};

uint32_t cast(const scalararray* sarrayOut, const scalararray* sarrayIn) {
  const uint32_t out = sarrayOut->type;
  const uint32_t in = sarrayIn->type;
  if (out >= scalartypecount || in >= scalartypecount) return 1;
  // Every input vector gives the output's vectordim components.
  if (sarrayIn->vectordim < sarrayOut->vectordim) return 1;
  typecasttable[out * scalartypecount + in](sarrayOut, sarrayIn);
  return 0;
}

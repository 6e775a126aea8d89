#include "scalarcast.h"

#include <type_traits>

#include "checks.h"
#include "floattoint.h"
#include "typerun.h"
#include "typetable.h"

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
  if constexpr (std::is_same_v<Out, float> && std::is_same_v<In, float>) {
    // Float to float moves the bits, as a copy does.
    typerun<scalarbits<float>, scalarbits<float>>(
        sarrayOut, sarrayIn, [](scalarbits<float> v) { return v; }, line_typecast);
  } else {
    typerun<Out, In>(sarrayOut, sarrayIn, castscalar<Out, In>(), line_typecast);
  }
}

struct typecastfamily {
  template <typename Out, typename In>
  static constexpr typecastfn member = typecast<Out, In>;
};

}  // namespace

// Rows by output type, columns by input type, both in scalartype order;
// 23 distinct members, shared by the casts' bit-movement rule.
const std::array<typecastfn, scalartypecount * scalartypecount> typecasttable =
    typepairtable<typecastfamily, castpairmember>();

uint32_t cast(const scalararray* sarrayOut, const scalararray* sarrayIn) {
  const uint32_t out = sarrayOut->type;
  const uint32_t in = sarrayIn->type;
  if (out >= scalartypecount || in >= scalartypecount) return 1;
  // Every input vector gives the output's vectordim components.
  if (sarrayIn->vectordim < sarrayOut->vectordim) return 1;
  typecasttable[out * scalartypecount + in](sarrayOut, sarrayIn);
  return 0;
}

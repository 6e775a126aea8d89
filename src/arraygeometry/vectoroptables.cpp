// The vector-geometry tables, generated from one family per operation so
// that every slot's member follows from its slot number.
#include <tuple>
#include <utility>

#include "arraygeometry/arclength.h"
#include "arraygeometry/vectornormalize.h"
#include "arraygeometry/vectorop.h"
#include "arraygeometry/vectortransform.h"

namespace {

// The kernel forms of a per-vector body of dimension d. The in-place form
// is the ret form with one array as both: every body reads its whole
// input vector before it writes.
template <template <uint32_t> class Body, uint32_t d>
void retmember(const scalararray* ret, const scalararray* arg0, const float* matrix) {
  walkvectors<d>(ret, arg0, Body<d>(matrix));
}
template <template <uint32_t> class Body, uint32_t d>
void inplacemember(const scalararray* array, const float* matrix) {
  walkvectors<d>(array, array, Body<d>(matrix));
}

// The four-lane forms. Every step is a whole number of four-float groups,
// so the alignment of the data and the matrix decides for every vector;
// storage that is not 16-byte aligned takes unaligned moves with the same
// results instead of faulting.
template <template <bool> class Lanes>
void fourlaneretmember(const scalararray* ret, const scalararray* arg0, const float* matrix) {
  if (isaligned16(ret->data) && isaligned16(arg0->data) && isaligned16(matrix)) {
    walkvectors<4>(ret, arg0, Lanes<true>(matrix));
  } else {
    walkvectors<4>(ret, arg0, Lanes<false>(matrix));
  }
}
template <template <bool> class Lanes>
void fourlaneinplacemember(const scalararray* array, const float* matrix) {
  fourlaneretmember<Lanes>(array, array, matrix);
}

// An operation with its own four-lane vector4 member.
template <template <uint32_t> class Body, template <bool> class Lanes>
struct fourlanefamily {
  template <uint32_t d>
  static constexpr vectorinplacefn inplace = inplacemember<Body, d>;
  template <uint32_t d>
  static constexpr vectorretfn ret = retmember<Body, d>;
  static constexpr vectorinplacefn vector4inplace = fourlaneinplacemember<Lanes>;
  static constexpr vectorretfn vector4ret = fourlaneretmember<Lanes>;
};

// An operation whose d = 4 member serves vector4 data as well.
template <template <uint32_t> class Body>
struct genericfamily {
  template <uint32_t d>
  static constexpr vectorinplacefn inplace = inplacemember<Body, d>;
  template <uint32_t d>
  static constexpr vectorretfn ret = retmember<Body, d>;
  static constexpr vectorinplacefn vector4inplace = inplacemember<Body, 4>;
  static constexpr vectorretfn vector4ret = retmember<Body, 4>;
};

// In `vectorop` order.
using vectoropfamilies = std::tuple<fourlanefamily<transformpointvector, transformpointlanes>,
                                    fourlanefamily<transformdirectionvector, transformdirectionlanes>,
                                    fourlanefamily<transformhomogeneousvector, transformhomogeneouslanes>,
                                    genericfamily<normalizefastvector>, genericfamily<normalizesafevector>>;
static_assert(std::tuple_size_v<vectoropfamilies> == vectoropcount, "one family per operation");

template <uint32_t op>
using familyof = std::tuple_element_t<op, vectoropfamilies>;

template <uint32_t slot>
constexpr vectoropentry vectoropslot() {
  if constexpr (slot < 15) {
    return familyof<slot / 3>::template inplace<slot % 3 + 2>;
  } else if constexpr (slot < 30) {
    return familyof<(slot - 15) / 3>::template ret<(slot - 15) % 3 + 2>;
  } else if constexpr (slot < 34) {
    return arclengthfn{arclength4lanes};
  } else if constexpr (slot < 38) {
    return arclengthfn{arclength<slot - 33>};
  } else {
    return std::monostate{};
  }
}

template <uint32_t slot>
constexpr vectorinplacefn vector4inplaceslot() {
  if constexpr (slot < vectoropcount) {
    return familyof<slot>::vector4inplace;
  } else {
    return nullptr;
  }
}
template <uint32_t slot>
constexpr vectorretfn vector4retslot() {
  if constexpr (slot < vectoropcount) {
    return familyof<slot>::vector4ret;
  } else {
    return nullptr;
  }
}

template <size_t... slot>
constexpr std::array<vectoropentry, sizeof...(slot)> vectoropslots(std::index_sequence<slot...>) {
  return {vectoropslot<slot>()...};
}
template <size_t... slot>
constexpr std::array<vectorinplacefn, sizeof...(slot)> vector4inplaceslots(std::index_sequence<slot...>) {
  return {vector4inplaceslot<slot>()...};
}
template <size_t... slot>
constexpr std::array<vectorretfn, sizeof...(slot)> vector4retslots(std::index_sequence<slot...>) {
  return {vector4retslot<slot>()...};
}

// Built at compile time, so the tables are constant before any code runs.
constexpr auto vectoropconstants = vectoropslots(std::make_index_sequence<vectoroptableslots>());
constexpr auto vector4inplaceconstants = vector4inplaceslots(std::make_index_sequence<vector4tableslots>());
constexpr auto vector4retconstants = vector4retslots(std::make_index_sequence<vector4tableslots>());

}  // namespace

const std::array<vectoropentry, vectoroptableslots> vectoroptable = vectoropconstants;
const std::array<vectorinplacefn, vector4tableslots> vector4inplacetable = vector4inplaceconstants;
const std::array<vectorretfn, vector4tableslots> vector4rettable = vector4retconstants;

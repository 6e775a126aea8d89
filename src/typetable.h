// The per-type table generator. A family is a struct naming its member
// template, instantiated per scalar type:
//
//   struct clear1dfamily {
//     template <typename T>
//     static constexpr clear1dfn member = clear1d<T>;
//   };
//   const std::array<clear1dfn, scalartypecount> clear1dtable =
//       typetable<clear1dfamily, widthmember>();
//
// A sharing rule maps each type of the list to the type whose instance
// serves it, so that types needing the same bit movement share one member
// and the table states which do.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "contscalararray.h"

// Every type has its own member.
template <typename T>
struct ownmember {
  using type = T;
};

namespace typetabledetail {
template <typename T, bool integer = std::is_integral_v<T>>
struct unsignedofwidth {
  using type = T;
};
template <typename T>
struct unsignedofwidth<T, true> {
  using type = std::make_unsigned_t<T>;
};
}  // namespace typetabledetail

// The unsigned integer of T's width; float stays float.
template <typename T>
using unsignedofwidth = typename typetabledetail::unsignedofwidth<T>::type;

// Bits moved as they are (clears, copies): one member per width, float apart.
template <typename T>
struct widthmember {
  using type = unsignedofwidth<T>;
};

// A truncating store into an 8- or 16-bit type keeps the low bits of a
// 32-bit result whatever its signedness; the 32-bit types and float keep
// their own.
template <typename T>
struct storemember {
  using type = std::conditional_t<sizeof(T) < 4, unsignedofwidth<T>, T>;
};

// Rows by output type, columns by input type.
template <typename Out, typename In>
struct ownpairmember {
  using out = Out;
  using in = In;
};

// A raw cast's bit movement. Into float every input is its own. From float
// the output shares as a truncating store does. Between integers a
// narrowing or same-width cast keeps the low bits whatever either
// signedness, and a widening one depends only on the input's signedness.
template <typename Out, typename In>
struct castpairmember {
  static constexpr bool tofloat = std::is_same_v<Out, float>;
  static constexpr bool fromfloat = std::is_same_v<In, float>;
  using out = std::conditional_t<tofloat, Out,
                                 std::conditional_t<fromfloat, typename storemember<Out>::type,
                                                    unsignedofwidth<Out>>>;
  using in = std::conditional_t<tofloat || fromfloat || sizeof(In) < sizeof(Out), In,
                                unsignedofwidth<In>>;
};

namespace typetabledetail {

template <typename Family, template <typename> class Share, size_t... type>
constexpr auto typetable(std::index_sequence<type...>) {
  using member = decltype(Family::template member<float>);
  return std::array<std::remove_const_t<member>, sizeof...(type)>{
      Family::template member<typename Share<scalarof<type>>::type>...};
}

template <typename Family, template <typename, typename> class Share, size_t... index>
constexpr auto typepairtable(std::index_sequence<index...>) {
  using member = decltype(Family::template member<float, float>);
  return std::array<std::remove_const_t<member>, sizeof...(index)>{
      Family::template member<
          typename Share<scalarof<index / scalartypecount>, scalarof<index % scalartypecount>>::out,
          typename Share<scalarof<index / scalartypecount>,
                         scalarof<index % scalartypecount>>::in>...};
}

}  // namespace typetabledetail

// Seven members indexed by `type`.
template <typename Family, template <typename> class Share = ownmember>
constexpr auto typetable() {
  return typetabledetail::typetable<Family, Share>(std::make_index_sequence<scalartypecount>());
}

// Forty-nine members indexed by output type * 7 + input type.
template <typename Family, template <typename, typename> class Share = ownpairmember>
constexpr auto typepairtable() {
  return typetabledetail::typepairtable<Family, Share>(
      std::make_index_sequence<scalartypecount * scalartypecount>());
}

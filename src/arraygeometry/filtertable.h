// The table of the grid-sampling and 1D-resampling kernels: 140 slots in
// rows of seven by scalar type, row filter * 4 + vectordim - 1. Its members
// come in two forms; each slot holds its member in the field of its form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <variant>

#include "contscalararray.h"

// Samples a grid of vectors at one position into vectordim floats:
// (out, grid, dims W H D, coord x y z, wrap flags x y z).
using sample3dfn = uint32_t (*)(float* out, const scalararray* grid, const uint32_t* dims,
                                const float* coord, const int32_t* wrap);
// Resamples arg0 into ret along the vector index; 1 when it refuses the
// arrays, 0 when done.
using resamplefn = uint32_t (*)(const scalararray* ret, const scalararray* arg0, uint32_t mode);

enum filter : uint32_t {
  filter_sample3d = 0,
  filter_resamplecubic = 1,
  filter_resamplecubiccompact = 2,
  filter_resamplelinear = 3,
  filter_resamplelinearcompact = 4,
};
constexpr uint32_t filtercount = 5;
constexpr uint32_t filtervectordims = 4;
constexpr uint32_t filterfamilyslots = filtervectordims * scalartypecount;
constexpr uint32_t filterslotcount = filtercount * filterfamilyslots;

constexpr uint32_t filterslot(uint32_t filter, uint32_t vectordim, uint32_t type) {
  return (filter * filtervectordims + vectordim - 1) * scalartypecount + type;
}

// A slot of filtertable: a sample3dfn in the rows of filter 0, a
// resamplefn in the others, told apart by its type.
using filterentry = std::variant<sample3dfn, resamplefn>;

extern const std::array<filterentry, filterslotcount> filtertable;

// The generator: families in filter order, each a struct naming its member
// for a vectordim and a scalar type,
//
//   struct sample3dfamily {
//     template <uint32_t vectordim, typename T>
//     static constexpr filterentry member = sample3dfn(sample3d<vectordim, T>);
//   };
//
// give 28 slots each, vectordim 1 to 4 by rows, the types by columns.
namespace filtertabledetail {

template <typename Families, size_t... slot>
constexpr std::array<filterentry, sizeof...(slot)> filterslots(std::index_sequence<slot...>) {
  return {std::tuple_element_t<slot / filterfamilyslots, Families>::template member<
      slot / scalartypecount % filtervectordims + 1, scalarof<slot % scalartypecount>>...};
}

}  // namespace filtertabledetail

template <typename... Families>
constexpr auto filterslots() {
  return filtertabledetail::filterslots<std::tuple<Families...>>(
      std::make_index_sequence<sizeof...(Families) * filterfamilyslots>());
}

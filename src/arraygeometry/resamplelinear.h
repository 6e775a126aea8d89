// Linear resampling: the input's vectors joined by straight segments,
// sampled at the output's count of evenly spaced positions, component by
// component, in the input's own units. Segments, spacing and running
// position as in cubic resampling; neighbours modulo n in every mode.
#pragma once

#include <cstdint>
#include <type_traits>

#include "contscalararray.h"
#include "filtertable.h"
#include "percomponent.h"
#include "resampleplan.h"
#include "samplestore.h"
#include "scalarruns.h"

namespace resampledetail {

// (q1 - q0) * u + q0; uint32 evaluates it in double precision from the
// single-precision values and the single-precision u.
template <typename T>
inline auto linearvalue(float q0, float q1, float u) {
  using F = std::conditional_t<std::is_same_v<T, uint32_t>, double, float>;
  return samplestore::lerp<F>(q0, q1, u);
}

}  // namespace resampledetail

template <uint32_t vectordim, typename T, bool compact>
__attribute__((flatten)) uint32_t resamplelinear(const scalararray* ret, const scalararray* arg0,
                                                 uint32_t mode) {
  using namespace resampledetail;
  resampleplan plan;
  if (!planresample(ret, arg0, mode, plan)) return 1;
  const vectorsof<const T, compact> in(arg0, vectordim);
  const vectorsof<T, compact> out(ret, vectordim);
  auto point = [&](uint64_t index, float* q) {
    const T* v = in.at(index);
    percomponent(vectordim, [&](uint32_t c) { q[c] = samplestore::valueof(readscalar(v + c)); });
  };

  // The two ends of segment k, as floats.
  float q[2][vectordim];
  point(0, q[0]);
  point(1, q[1]);
  walkoutputs(
      plan,
      [&](uint32_t k) {
        percomponent(vectordim, [&](uint32_t c) { q[0][c] = q[1][c]; });
        point(wrappedindex(int64_t(k) + 1, plan.n), q[1]);
      },
      [&](uint32_t i, float u) {
        T* o = out.at(i);
        percomponent(vectordim, [&](uint32_t c) {
          samplestore::store(o + c, linearvalue<T>(q[0][c], q[1][c], u));
        });
      });
  return 0;
}

template <bool compact>
struct resamplelinearfamily {
  template <uint32_t vectordim, typename T>
  static constexpr filterentry member = resamplefn(resamplelinear<vectordim, T, compact>);
};

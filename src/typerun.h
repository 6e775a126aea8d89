// The run walk of the 49-member families, the raw casts and the
// range-mapping conversions: the first min(counts) vectors of sarrayIn
// into sarrayOut, both walked with the output's vectordim, every scalar
// through the family's scalar function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checks.h"
#include "contscalararray.h"
#include "percomponent.h"
#include "scalarruns.h"

template <typename Out, typename In, typename Scalar>
void typevector(Out* out, const In* in, uint32_t vectordim, const Scalar& scalar) {
  percomponent(vectordim, [&](uint32_t c) { writescalar(out + c, scalar(readscalar(in + c))); });
}

// Only a pair of compact arrays is grouped in fours (a constant input is
// walked vector by vector) and their main pass goes to groups(out, in,
// scalars), a family's flat or four-lane loop; a pass whose vectordim lies
// outside 1 to 4 is reported with `line` and converts nothing.
template <typename Out, typename In, typename Scalar, typename Groups>
void typerun(const scalararray* sarrayOut, const scalararray* sarrayIn, const Scalar& scalar,
             const Groups& groups, int32_t line) {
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
      const size_t scalars = size_t(desc.count) * 4;
      groups(out, in, scalars);
      out += scalars;
      in += scalars;
    } else if (vectordim >= 1 && vectordim <= 4) {
      for (uint32_t i = 0; i < desc.count; ++i, out += outstride, in += instride)
        typevector(out, in, vectordim, scalar);
    } else {
      checked(false, line, expr_nevergethere);
    }
    nextpass(desc);
  } while (desc.total != 0);
}

// The same with the main pass scalar by scalar.
template <typename Out, typename In, typename Scalar>
void typerun(const scalararray* sarrayOut, const scalararray* sarrayIn, const Scalar& scalar,
             int32_t line) {
  typerun<Out, In>(
      sarrayOut, sarrayIn, scalar,
      [&scalar](Out* out, const In* in, size_t scalars) {
        for (size_t k = 0; k < scalars; ++k) writescalar(out + k, scalar(readscalar(in + k)));
      },
      line);
}

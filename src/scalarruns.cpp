#include "scalarruns.h"

#include "typetable.h"

namespace {

// Clearing and copying move bits: one member per scalar width.
template <typename T>
uint32_t clear1d(uint32_t op, rundesc<1>* desc, const scalararray* ret) {
  if (op != op_clear) return 1;
  T* out = static_cast<T*>(ret->data);
  do {
    const uint32_t vectordim = desc->vectordim;
    const uint32_t stride = desc->stride[retstride];
    if (stride == vectordim) {
      const size_t scalars = size_t(desc->count) * vectordim;
      std::memset(out, 0, scalars * sizeof(T));
      out += scalars;
    } else if (vectordim >= 1 && vectordim <= 4) {
      for (uint32_t i = 0; i < desc->count; ++i, out += stride) clearvector(out, vectordim);
    } else {
      checked(false, line_clear, expr_nevergethere);
    }
    nextpass(*desc);
  } while (desc->total != 0);
  return 0;
}

template <typename T>
uint32_t copy1d(uint32_t op, rundesc<2>* desc, const scalararray* ret, const scalararray* arg0) {
  const bool broadcast = arg0->vectordim == 1;
  if (op != op_copy) return 1;
  T* out = static_cast<T*>(ret->data);
  const T* in = static_cast<const T*>(arg0->data);
  do {
    const uint32_t vectordim = desc->vectordim;
    const uint32_t outstride = desc->stride[retstride];
    const uint32_t instride = desc->stride[arg0stride];
    if (broadcast) {
      if (vectordim >= 1 && vectordim <= 4) {
        for (uint32_t i = 0; i < desc->count; ++i, out += outstride, in += instride)
          broadcastvector(out, in, vectordim);
      } else {
        checked(false, line_copybroadcast, expr_nevergethere);
      }
    } else if (outstride == vectordim && instride == vectordim) {
      const size_t scalars = size_t(desc->count) * vectordim;
      std::memcpy(out, in, scalars * sizeof(T));
      out += scalars;
      in += scalars;
    } else if (vectordim >= 1 && vectordim <= 4) {
      for (uint32_t i = 0; i < desc->count; ++i, out += outstride, in += instride)
        copyvector(out, in, vectordim);
    } else {
      checked(false, line_copyfullvector, expr_nevergethere);
    }
    nextpass(*desc);
  } while (desc->total != 0);
  return 0;
}

struct clear1dfamily {
  template <typename T>
  static constexpr clear1dfn member = clear1d<T>;
};
struct copy1dfamily {
  template <typename T>
  static constexpr copy1dfn member = copy1d<T>;
};

}  // namespace

const std::array<clear1dfn, scalartypecount> clear1dtable = typetable<clear1dfamily, widthmember>();
const std::array<copy1dfn, scalartypecount> copy1dtable = typetable<copy1dfamily, widthmember>();

uint32_t unop(const scalararray* ret, uint32_t op, const scalararray* arg0) {
  // Compact shaping: a compact ret with an input laid out like it, or with
  // a constant input, is walked as groups of four scalars.
  rundesc<2> desc;
  const uint32_t n = ret->count < arg0->count ? ret->count : arg0->count;
  desc.vectordim = ret->vectordim;
  desc.stride[retstride] = ret->stride;
  desc.stride[arg0stride] = arg0->stride;
  desc.total = n * ret->vectordim;
  const bool constant = arg0->vectordim == 1 && arg0->stride == 0;
  const bool alike = arg0->stride == ret->vectordim && arg0->vectordim != 1;
  if (ret->stride == ret->vectordim && (alike || constant)) {
    desc.vectordim = 4;
    desc.stride[retstride] = 4;
    desc.stride[arg0stride] = constant ? 0 : 4;
  }
  // A ret of no components has nothing to copy into and no run to divide
  // into passes.
  desc.count = ret->vectordim == 0 ? 0 : desc.total / desc.vectordim;

  const bool sametype = checked(ret->type == arg0->type, line_unoptype, expr_sametype);
  if (ret->vectordim == 0) return 1;
  // Arrays of one width are copied as bits after the report; the rest
  // would be read or written with the wrong scalar size.
  if (!sametype && typesize[ret->type] != typesize[arg0->type]) return 1;
  // A full-vector copy takes ret.vectordim scalars from every arg0 vector.
  if (arg0->vectordim != 1 && arg0->vectordim < ret->vectordim) return 1;
  return copy1dtable[ret->type](op, &desc, ret, arg0);
}

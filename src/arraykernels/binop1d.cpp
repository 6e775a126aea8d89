// The two-input run kernels and the four-lane run paths of the float one.
#include <emmintrin.h>

#include <type_traits>

#include "arraykernels/alignedvector4.h"
#include "arraykernels/binop.h"
#include "arraykernels/binoplanes.h"
#include "arraykernels/binoprules.h"
#include "arraykernels/withconstant.h"
#include "typetable.h"

namespace {

// Passes of four-lane vectors while the descriptor describes groups of
// four; a tail of fewer is left for the scalar code. Every pointer moves
// by a multiple of 16 bytes, so what the gate found aligned stays so.
// The positions are walked in locals, which the stores cannot alias, and
// handed back at the end.
template <uint32_t op, operandmode mode>
void binop1dlanes(rundesc<3>& desc, float*& retat, const float*& arg0at, const float*& arg1at) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  float* ret = retat;
  const float* arg0 = arg0at;
  const float* arg1 = arg1at;
  do {
    const uint32_t retstep = desc.stride[retstride], arg0step = desc.stride[arg0stride],
                   arg1step = desc.stride[arg1stride], count = desc.count;
    for (uint32_t i = 0; i < count; ++i, ret += retstep, arg0 += arg0step, arg1 += arg1step)
      binopvector4<op, mode>(ret, arg0, arg1, zero, one);
    nextpass(desc);
  } while (desc.total != 0 && desc.vectordim == 4);
  retat = ret;
  arg0at = arg0;
  arg1at = arg1;
}

template <operandmode mode>
uint32_t binop1dsse(uint32_t op, rundesc<3>* desc, float** ret, const float** arg0,
                    const float** arg1) {
  const bool ours = withbinop(op, [&](auto code) {
    binop1dlanes<decltype(code)::value, mode>(*desc, *ret, *arg0, *arg1);
  });
  return ours ? 0 : 1;
}

// The pass loop: the first pass is made even when nothing is left; a pass
// of a vectordim outside 1 to 4 is reported and writes nothing.
template <uint32_t op, operandmode mode, typename T>
void binop1dpasses(rundesc<3>& desc, T* ret, const T* arg0, const T* arg1,
                   satbounds<T> bounds) {
  do {
    const uint32_t retstep = desc.stride[retstride], arg0step = desc.stride[arg0stride],
                   arg1step = desc.stride[arg1stride];
    const uint32_t count = desc.count;
    const bool done = withvectordim(desc.vectordim, [&](auto dim) {
      for (uint32_t i = 0; i < count; ++i, ret += retstep, arg0 += arg0step, arg1 += arg1step)
        binopvector<op, mode>(ret, arg0, arg1, dim.value, bounds);
    });
    checked(done, binopline<op, mode>(), expr_nevergethere);
    nextpass(desc);
  } while (desc.total != 0);
}

template <typename T>
uint32_t binop1d(uint32_t op, rundesc<3>* desc, const scalararray* ret, const scalararray* arg0,
                 const scalararray* arg1) {
  if (!shapefits(*arg0, *arg1)) return 0;
  const operandmode mode = modeof(*arg1);
  T* out = static_cast<T*>(ret->data);
  const T* in0 = static_cast<const T*>(arg0->data);
  const T* in1 = static_cast<const T*>(arg1->data);
  if constexpr (std::is_same_v<T, float>) {
    if (alignedvector4(*desc, {ret->data, arg0->data, arg1->data})) {
      const uint32_t result = mode == operandmode::broadcast
                                  ? binop1d_ssebroadcast(op, desc, &out, &in0, &in1)
                                  : binop1d_ssefullvector(op, desc, &out, &in0, &in1);
      if (desc->total == 0) return result;
    }
  }
  const satbounds<T> bounds = satboundsof<T>(ret->type);
  withbinopmode(op, mode, [&](auto code, auto bymode) {
    binop1dpasses<decltype(code)::value, decltype(bymode)::value>(*desc, out, in0, in1, bounds);
  });
  return 0;
}

struct binop1dfamily {
  template <typename T>
  static constexpr binop1dfn member = binop1d<T>;
};

}  // namespace

uint32_t binop1d_ssebroadcast(uint32_t op, rundesc<3>* desc, float** ret, const float** arg0,
                              const float** arg1) {
  return binop1dsse<operandmode::broadcast>(op, desc, ret, arg0, arg1);
}

uint32_t binop1d_ssefullvector(uint32_t op, rundesc<3>* desc, float** ret, const float** arg0,
                               const float** arg1) {
  return binop1dsse<operandmode::fullvector>(op, desc, ret, arg0, arg1);
}

// Signed and unsigned types of one width differ in extension, comparison
// and division: every type has its own member.
const std::array<binop1dfn, scalartypecount> binop1dtable = typetable<binop1dfamily>();

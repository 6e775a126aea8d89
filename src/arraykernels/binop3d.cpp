// The two-input region kernels and the four-lane region paths of the float
// one.
#include <emmintrin.h>

#include <type_traits>

#include "arraykernels/alignedvector4.h"
#include "arraykernels/binop.h"
#include "arraykernels/binoplanes.h"
#include "arraykernels/binoprules.h"
#include "arraykernels/withconstant.h"
#include "typetable.h"

namespace {

// Needs a descriptor that has passed the aligned vector4 gate, because binopvector4 loads and
// stores with aligned moves that fault elsewhere. Strides are multiples of 4 floats, so a row of 3
// vectors at stride 4 moves a pointer 3 * 4 * 4 = 48 bytes and leaves it on a 16-byte boundary. A
// stride of 0 uses the same vector for the whole row.
template <uint32_t op, operandmode mode>
void binop3dlanes(regiondesc<3>& desc, unsigned char* (&walk)[3]) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const uint32_t vectors = desc.vectorsperrow;
  const uint32_t retstep = desc.stride[retstride], arg0step = desc.stride[arg0stride],
                 arg1step = desc.stride[arg1stride];
  walkregion(desc, walk, [&](unsigned char* (&at)[3]) {
    float* ret = reinterpret_cast<float*>(at[0]);
    const float* arg0 = reinterpret_cast<const float*>(at[1]);
    const float* arg1 = reinterpret_cast<const float*>(at[2]);
    for (uint32_t i = 0; i < vectors; ++i, ret += retstep, arg0 += arg0step, arg1 += arg1step)
      binopvector4<op, mode>(ret, arg0, arg1, zero, one);
    // Hands the row's end back to the walk, so the next row's place builds on it; the skips count
    // from here, not from the row's start.
    at[0] = reinterpret_cast<unsigned char*>(ret);
    at[1] = reinterpret_cast<unsigned char*>(const_cast<float*>(arg0));
    at[2] = reinterpret_cast<unsigned char*>(const_cast<float*>(arg1));
  });
}

template <operandmode mode>
uint32_t binop3dsse(uint32_t op, regiondesc<3>* desc, float** ret, const float** arg0,
                    const float** arg1) {
  // Tested before emptiness, so a foreign operation gives 1 even for an empty region, and the
  // descriptor and the caller's pointers stay as they were.
  if (!isbinop(op)) return 1;
  if (emptyregion(*desc)) return 0;
  unsigned char* walk[3] = {reinterpret_cast<unsigned char*>(*ret),
                            reinterpret_cast<unsigned char*>(const_cast<float*>(*arg0)),
                            reinterpret_cast<unsigned char*>(const_cast<float*>(*arg1))};
  withbinop(op, [&](auto code) { binop3dlanes<decltype(code)::value, mode>(*desc, walk); });
  *ret = reinterpret_cast<float*>(walk[0]);
  *arg0 = reinterpret_cast<const float*>(walk[1]);
  *arg1 = reinterpret_cast<const float*>(walk[2]);
  return 0;
}

// Every row vector by vector; a vectordim outside 1 to 4 is reported once
// per row, which is left as it was while the skips still apply.
template <uint32_t op, operandmode mode, typename T>
void binop3drows(regiondesc<3>& desc, unsigned char* (&walk)[3], satbounds<T> bounds) {
  const uint32_t vectordim = desc.vectordim, vectors = desc.vectorsperrow;
  const uint32_t retstep = desc.stride[retstride], arg0step = desc.stride[arg0stride],
                 arg1step = desc.stride[arg1stride];
  walkregion(desc, walk, [&](unsigned char* (&at)[3]) {
    // The pointers are handed back inside the body, which runs for a vectordim of 1 to 4 only; a
    // refused row therefore moves by its skips alone, not past its vectors.
    const bool done = withvectordim(vectordim, [&](auto dim) {
      T* ret = reinterpret_cast<T*>(at[0]);
      const T* arg0 = reinterpret_cast<const T*>(at[1]);
      const T* arg1 = reinterpret_cast<const T*>(at[2]);
      for (uint32_t i = 0; i < vectors; ++i, ret += retstep, arg0 += arg0step, arg1 += arg1step)
        binopvector<op, mode>(ret, arg0, arg1, dim.value, bounds);
      at[0] = reinterpret_cast<unsigned char*>(ret);
      at[1] = reinterpret_cast<unsigned char*>(const_cast<T*>(arg0));
      at[2] = reinterpret_cast<unsigned char*>(const_cast<T*>(arg1));
    });
    checked(done, binopline<op, mode>(), expr_nevergethere);
  });
}

// Float data that passes the gate goes to the four-lane path, which uses up the descriptor's rows;
// everything else is walked by binop3drows.
template <typename T>
uint32_t binop3d(uint32_t op, regiondesc<3>* desc, const scalararray* ret,
                 const scalararray* arg0, const scalararray* arg1) {
  if (!shapefits(*arg0, *arg1)) return 0;
  if (emptyregion(*desc)) return 0;
  const operandmode mode = modeof(*arg1);
  if constexpr (std::is_same_v<T, float>) {
    // The choice of path can show in the results: the saturating operations clamp NaN and -0.0
    // differently in four lanes. A broadcast arg1 with a stride of 1 fails the gate and takes the
    // scalar rows.
    if (alignedvector4(*desc, {ret->data, arg0->data, arg1->data})) {
      float* out = static_cast<float*>(ret->data);
      const float* in0 = static_cast<const float*>(arg0->data);
      const float* in1 = static_cast<const float*>(arg1->data);
      const uint32_t result = mode == operandmode::broadcast
                                  ? binop3d_ssebroadcast(op, desc, &out, &in0, &in1)
                                  : binop3d_ssefullvector(op, desc, &out, &in0, &in1);
      // Otherwise the path refused the operation and moved nothing.
      if (desc->rows == 0) return result;
    }
  }
  // The bounds follow ret's `type` rather than T; the two agree when the member was picked from
  // the table by that type.
  const satbounds<T> bounds = satboundsof<T>(ret->type);
  // Byte pointers, since the skips are in bytes while the strides count elements of T.
  unsigned char* walk[3] = {static_cast<unsigned char*>(ret->data),
                            static_cast<unsigned char*>(arg0->data),
                            static_cast<unsigned char*>(arg1->data)};
  // A foreign operation matches no constant, so nothing is walked or written and the result is
  // still 0.
  withbinopmode(op, mode, [&](auto code, auto bymode) {
    binop3drows<decltype(code)::value, decltype(bymode)::value, T>(*desc, walk, bounds);
  });
  return 0;
}

struct binop3dfamily {
  template <typename T>
  static constexpr binop3dfn member = binop3d<T>;
};

}  // namespace

uint32_t binop3d_ssebroadcast(uint32_t op, regiondesc<3>* desc, float** ret, const float** arg0,
                              const float** arg1) {
  return binop3dsse<operandmode::broadcast>(op, desc, ret, arg0, arg1);
}

// Reads four floats of arg1 per vector, so a one-component arg1 belongs to the broadcast path; the
// mode is not checked here.
uint32_t binop3d_ssefullvector(uint32_t op, regiondesc<3>* desc, float** ret, const float** arg0,
                               const float** arg1) {
  return binop3dsse<operandmode::fullvector>(op, desc, ret, arg0, arg1);
}

// Indexed by ret's scalar type; the chosen member reads both inputs as that type too, so all three
// must share it.
const std::array<binop3dfn, scalartypecount> binop3dtable = typetable<binop3dfamily>();

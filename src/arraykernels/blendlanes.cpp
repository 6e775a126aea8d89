/*
 * Blends aligned floats four lanes at a time, for runs pass by pass and for regions row by row,
 * both through one group loop. The entry points fix the weight's mode and the operation is turned
 * into a constant before the walk, so the loop itself decides neither. Positions advance in local
 * copies and reach the caller's pointers only once the operation proved known.
 */
#include "arraykernels/blendlanes.h"

#include "arraykernels/blendwalk.h"
#include "fourlane.h"

namespace {

// `count` groups of four floats, aligned loads and stores; the broadcast
// weight is one float copied into the four lanes.
template <uint32_t op, operandmode mode>
void blendgroups(blendpointers<float>& at, uint32_t count, const uint32_t (&stride)[4],
                 const blendconstants& k) {
  for (uint32_t i = 0; i < count; ++i) {
    // Weight and inputs are all loaded before the group is stored, so ret may coincide with any of
    // them group for group.
    const __m128 t =
        mode == operandmode::broadcast ? _mm_set1_ps(loadfloat(at.arg2)) : load4<true>(at.arg2);
    store4<true>(at.ret, blendlanes<op>(load4<true>(at.arg0), load4<true>(at.arg1), t, k));
    // Strides count floats. A weight that is constant for the run has stride 0, so after 3 groups
    // ret stands 12 floats on and the weight has not moved.
    advance(at, stride);
  }
}

void handback(const blendpointers<float>& at, float** ret, const float** arg0, const float** arg1,
              const float** arg2) {
  *ret = at.ret;
  *arg0 = at.arg0;
  *arg1 = at.arg1;
  *arg2 = at.arg2;
}

// Passes while whole groups are left; a tail of 1 to 3 scalars (or an
// inconsistent rest, which nextpass reports) goes back to the scalar code.
template <operandmode mode>
uint32_t runlanes(uint32_t op, rundesc<4>* desc, float** ret, const float** arg0,
                  const float** arg1, const float** arg2) {
  blendpointers<float> at = {*ret, *arg0, *arg1, *arg2};
  const blendconstants k;
  const bool blends = withblendop(op, [&](auto blendop) {
    // A run of 10 scalars grouped into fours starts with a count of 2; nextpass then leaves 2
    // scalars as the tail. The vectordim test ends the loop there, since another four-lane load or
    // store would reach past the run's end.
    do {
      blendgroups<blendop, mode>(at, desc->count, desc->stride, k);
      nextpass(*desc);
    } while (desc->total != 0 && desc->vectordim == 4);
  });
  if (!blends) return 1;
  // The scalar code resumes a tail from these positions, so they must match what the descriptor
  // has consumed.
  handback(at, ret, arg0, arg1, arg2);
  return 0;
}

template <operandmode mode>
uint32_t regionlanes(uint32_t op, regiondesc<4>* desc, float** ret, const float** arg0,
                     const float** arg1, const float** arg2) {
  unsigned char* walk[4];
  tobytes(walk, blendpointers<float>{*ret, *arg0, *arg1, *arg2});
  const blendconstants k;
  const bool blends = withblendop(op, [&](auto blendop) {
    walkregion(*desc, walk, [&](unsigned char* (&row)[4]) {
      blendpointers<float> at = frombytes<float>(row);
      blendgroups<blendop, mode>(at, desc->vectorsperrow, desc->stride, k);
      // Without this the walk would apply its skip from the row's start, not its end.
      tobytes(row, at);
    });
  });
  if (!blends) return 1;
  handback(frombytes<float>(walk), ret, arg0, arg1, arg2);
  return 0;
}

}  // namespace

uint32_t blend1d_ssebroadcast(uint32_t op, rundesc<4>* desc, float** ret, const float** arg0,
                              const float** arg1, const float** arg2) {
  return runlanes<operandmode::broadcast>(op, desc, ret, arg0, arg1, arg2);
}
uint32_t blend1d_ssefullvector(uint32_t op, rundesc<4>* desc, float** ret, const float** arg0,
                               const float** arg1, const float** arg2) {
  return runlanes<operandmode::fullvector>(op, desc, ret, arg0, arg1, arg2);
}
uint32_t blend3d_ssebroadcast(uint32_t op, regiondesc<4>* desc, float** ret, const float** arg0,
                              const float** arg1, const float** arg2) {
  return regionlanes<operandmode::broadcast>(op, desc, ret, arg0, arg1, arg2);
}
uint32_t blend3d_ssefullvector(uint32_t op, regiondesc<4>* desc, float** ret, const float** arg0,
                               const float** arg1, const float** arg2) {
  return regionlanes<operandmode::fullvector>(op, desc, ret, arg0, arg1, arg2);
}

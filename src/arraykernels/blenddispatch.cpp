// The blend dispatchers: a run or a box described from the records, after
// the checks that keep every walk inside the storage the records describe.
#include <cstdint>

#include "arraykernels/blend.h"
#include "arraykernels/blendrules.h"
#include "arraykernels/operandmode.h"
#include "runfits.h"

namespace {

// The kernels read ret's vectordim components of every vector of ret,
// arg0 and arg1, and of the weight as many or, broadcast, one.
bool shapesserved(const scalararray& ret, const scalararray& arg0, const scalararray& arg1,
                  const scalararray& arg2) {
  return ret.vectordim >= 1 && ret.vectordim <= 4 && arg0.vectordim >= ret.vectordim &&
         arg1.vectordim >= ret.vectordim && shapefits(arg0, arg2);
}

bool compactof(const scalararray& array, uint32_t vectordim) {
  return array.vectordim == vectordim && array.stride == vectordim;
}

}  // namespace

uint32_t blend(const scalararray* ret, uint32_t op, const scalararray* arg0,
               const scalararray* arg1, const scalararray* arg2) {
  if (!isblendop(op) || ret->type >= scalartypecount || arg0->type != ret->type ||
      arg1->type != ret->type || arg2->type != ret->type || !shapesserved(*ret, *arg0, *arg1, *arg2))
    return 1;
  uint32_t n = ret->count;
  for (const scalararray* input : {arg0, arg1, arg2})
    if (input->count < n) n = input->count;
  const uint32_t vectordim = ret->vectordim;
  const bool broadcast = modeof(*arg2) == operandmode::broadcast;
  uint64_t total = uint64_t(n) * vectordim;
  if (total > UINT32_MAX || !runfits(*ret, n, vectordim) || !runfits(*arg0, n, vectordim) ||
      !runfits(*arg1, n, vectordim) || !runfits(*arg2, n, broadcast ? 1 : vectordim))
    return 1;

  rundesc<4> desc = {vectordim, {ret->stride, arg0->stride, arg1->stride, arg2->stride},
                     static_cast<uint32_t>(total), n};
  // Groups of four scalars read what the vectors would only when ret,
  // arg0 and arg1 are compact and the weight is compact too or one value
  // for the whole run: a weight of one value per vector, or a constant
  // arg0 or arg1, would be read at the start of each group instead.
  const bool oneweight = arg2->vectordim == 1 && arg2->stride == 0;
  const bool compactweight = !broadcast && compactof(*arg2, vectordim);
  if (compactof(*ret, vectordim) && compactof(*arg0, vectordim) && compactof(*arg1, vectordim) &&
      (oneweight || compactweight)) {
    desc.vectordim = 4;
    desc.stride[retstride] = desc.stride[arg0stride] = desc.stride[arg1stride] = 4;
    desc.stride[arg2stride] = oneweight ? 0 : 4;
    desc.count = desc.total / 4;
  }
  return blend1dtable[ret->type](op, &desc, ret, arg0, arg1, arg2);
}

uint32_t blendregion(const regionplace& ret, uint32_t op, const regionplace& arg0,
                     const regionplace& arg1, const regionplace& arg2, const regionsize& size) {
  if (!isblendop(op) ||
      !shapesserved(ret.volume->array, arg0.volume->array, arg1.volume->array, arg2.volume->array))
    return 1;
  regiondesc<4> desc;
  scalararray placed[4];
  if (!fillregion(desc, placed, {ret, arg0, arg1, arg2}, size)) return 1;
  return blend3dtable[placed[0].type](op, &desc, &placed[0], &placed[1], &placed[2], &placed[3]);
}

// The dispatchers of the two-input operations: they describe a run or a
// box from the records, refuse what the kernels cannot serve, and call the
// member of ret's type.
#include <cstdint>

#include "arraykernels/binop.h"
#include "arraykernels/binoprules.h"
#include "arraykernels/operandmode.h"
#include "runfits.h"

namespace {

// The shapes every kernel serves without reading past a vector: arrays of
// one scalar type, ret of 1 to 4 components, arg0 of at least as many (it
// is read component by component), and an arg1 that passes the shape test.
bool servable(const scalararray& ret, const scalararray& arg0, const scalararray& arg1) {
  return ret.type < scalartypecount && arg0.type == ret.type && arg1.type == ret.type &&
         ret.vectordim >= 1 && ret.vectordim <= 4 && arg0.vectordim >= ret.vectordim &&
         shapefits(arg0, arg1);
}

}  // namespace

uint32_t binop(const scalararray* ret, uint32_t op, const scalararray* arg0,
               const scalararray* arg1) {
  if (!isbinop(op) || !servable(*ret, *arg0, *arg1)) return 1;
  uint32_t n = ret->count < arg0->count ? ret->count : arg0->count;
  if (arg1->count < n) n = arg1->count;
  const uint32_t vectordim = ret->vectordim;
  const bool broadcast = modeof(*arg1) == operandmode::broadcast;
  uint64_t total = uint64_t(n) * vectordim;
  if (total > UINT32_MAX || !runfits(*ret, n, vectordim) || !runfits(*arg0, n, vectordim) ||
      !runfits(*arg1, n, broadcast ? 1 : vectordim))
    return 1;

  rundesc<3> desc = {vectordim, {ret->stride, arg0->stride, arg1->stride}, uint32_t(total), n};
  // Groups of four scalars only where every scalar of a group meets the
  // operand it would meet vector by vector: ret and arg0 compact with a
  // constant arg1, or all three compact with one vectordim above 1. A
  // broadcast arg1 that moves, or a constant arg0, keeps its vectors.
  const bool compact = ret->stride == vectordim && arg0->stride == vectordim;
  const bool constant = broadcast && arg1->stride == 0;
  const bool alike = vectordim > 1 && arg0->vectordim == vectordim &&
                     arg1->vectordim == vectordim && arg1->stride == vectordim;
  if (compact && (constant || alike)) {
    desc.vectordim = 4;
    desc.stride[retstride] = 4;
    desc.stride[arg0stride] = 4;
    desc.stride[arg1stride] = constant ? 0 : 4;
    desc.count = desc.total / 4;
  }
  return binop1dtable[ret->type](op, &desc, ret, arg0, arg1);
}

uint32_t binopregion(const regionplace& ret, uint32_t op, const regionplace& arg0,
                     const regionplace& arg1, const regionsize& size) {
  if (!isbinop(op) || !servable(ret.volume->array, arg0.volume->array, arg1.volume->array))
    return 1;
  regiondesc<3> desc;
  scalararray placed[3];
  if (!fillregion(desc, placed, {ret, arg0, arg1}, size)) return 1;
  return binop3dtable[placed[0].type](op, &desc, &placed[0], &placed[1], &placed[2]);
}

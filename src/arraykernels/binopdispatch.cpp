// The dispatchers of the two-input operations: they describe a run or a
// box from the records, refuse what the kernels cannot serve, and call the
// member of ret's type.
#include <cstdint>

#include "arraykernels/binop.h"
#include "arraykernels/binoprules.h"
#include "arraykernels/dispatch.h"

uint32_t binop(const scalararray* ret, uint32_t op, const scalararray* arg0,
               const scalararray* arg1) {
  rundesc<3> desc;
  if (!isbinop(op) || !servedshapes({ret, arg0, arg1}) || !describerun(desc, {ret, arg0, arg1}))
    return 1;
  return binop1dtable[ret->type](op, &desc, ret, arg0, arg1);
}

uint32_t binopregion(const regionplace& ret, uint32_t op, const regionplace& arg0,
                     const regionplace& arg1, const regionsize& size) {
  if (!isbinop(op) ||
      !servedshapes({&ret.volume->array, &arg0.volume->array, &arg1.volume->array}))
    return 1;
  regiondesc<3> desc;
  scalararray placed[3];
  if (!fillregion(desc, placed, {ret, arg0, arg1}, size)) return 1;
  return binop3dtable[placed[0].type](op, &desc, &placed[0], &placed[1], &placed[2]);
}

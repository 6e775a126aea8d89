// The blend dispatchers: a run or a box described from the records, after
// the checks that keep every walk inside the storage the records describe.
#include <cstdint>

#include "arraykernels/blend.h"
#include "arraykernels/blendrules.h"
#include "arraykernels/dispatch.h"

uint32_t blend(const scalararray* ret, uint32_t op, const scalararray* arg0,
               const scalararray* arg1, const scalararray* arg2) {
  rundesc<4> desc;
  if (!isblendop(op) || !servedshapes({ret, arg0, arg1, arg2}) ||
      !describerun(desc, {ret, arg0, arg1, arg2}))
    return 1;
  return blend1dtable[ret->type](op, &desc, ret, arg0, arg1, arg2);
}

uint32_t blendregion(const regionplace& ret, uint32_t op, const regionplace& arg0,
                     const regionplace& arg1, const regionplace& arg2, const regionsize& size) {
  if (!isblendop(op) || !servedshapes({&ret.volume->array, &arg0.volume->array, &arg1.volume->array,
                                    &arg2.volume->array}))
    return 1;
  regiondesc<4> desc;
  scalararray placed[4];
  if (!fillregion(desc, placed, {ret, arg0, arg1, arg2}, size)) return 1;
  return blend3dtable[placed[0].type](op, &desc, &placed[0], &placed[1], &placed[2], &placed[3]);
}

/*
 * Checks the array records, then calls the kernel that filtertable holds for their type and
 * vectordim. intable has to pass first, because type indexes typesize in addressable and both
 * values form the slot number. A kernel's own result is passed on unchanged.
 */
#include "filterdispatch.h"

#include <cstring>

#include "filtertable.h"

namespace {

bool intable(const scalararray* array) {
  return array->type < scalartypecount && array->vectordim >= 1 && array->vectordim <= 4;
}

// Whether `vectors` vectors of the array, `stride` scalars apart, lie
// within the address space from `data` on.
bool addressable(const scalararray* array, uint64_t vectors) {
  if (vectors == 0) return true;
  uint64_t scalars, bytes;
  // The last vector counts only its vectordim scalars, not a full stride: 3 vectors of vectordim 3
  // at stride 4 span 2 * 4 + 3 = 11 scalars.
  if (__builtin_mul_overflow(vectors - 1, uint64_t(array->stride), &scalars) ||
      __builtin_add_overflow(scalars, uint64_t(array->vectordim), &scalars) ||
      __builtin_mul_overflow(scalars, uint64_t(typesize[array->type]), &bytes))
    return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(array->data);
  return bytes <= uint64_t(UINTPTR_MAX - start);
}

}  // namespace

uint32_t sample(float* out, const scalararray* grid, const uint32_t* dims, const float* coord,
                const int32_t* wrap) {
  if (!intable(grid)) return 1;
  uint32_t size[3];
  std::memcpy(size, dims, sizeof size);
  uint64_t cells;
  // Two 32-bit factors cannot overflow 64 bits, so only the product with the third is checked. A
  // zero dimension gives 0 cells and passes; the kernel then writes zeros.
  if (__builtin_mul_overflow(uint64_t(size[0]) * size[1], uint64_t(size[2]), &cells) ||
      cells > grid->count || !addressable(grid, cells))
    return 1;
  return std::get<sample3dfn>(filtertable[filterslot(filter_sample3d, grid->vectordim, grid->type)])(
      out, grid, dims, coord, wrap);
}

uint32_t resample(resamplefamily family, const scalararray* ret, const scalararray* arg0,
                  uint32_t mode) {
  if (family != resample_cubic && family != resample_linear) return 1;
  // Equality with ret carries the intable result over to arg0.
  if (!intable(ret) || ret->type != arg0->type || ret->vectordim != arg0->vectordim) return 1;
  if (!addressable(ret, ret->count) || !addressable(arg0, arg0->count)) return 1;
  const bool compact = ret->stride == ret->vectordim && arg0->stride == arg0->vectordim;
  const uint32_t strided = family == resample_cubic ? filter_resamplecubic : filter_resamplelinear;
  // Each compact family follows its strided one.
  const uint32_t chosen = compact ? strided + 1 : strided;
  return std::get<resamplefn>(filtertable[filterslot(chosen, ret->vectordim, ret->type)])(ret, arg0, mode);
}

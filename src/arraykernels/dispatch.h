// What the dispatchers of the two-input and blend families share: the
// shapes their kernels serve, and the descriptor of a run over the first
// min(counts) vectors of the records. Records come ret first and the last
// input (arg1, or the weight) last.
#pragma once

#include <cstdint>

#include "arraykernels/operandmode.h"
#include "contscalararray.h"
#include "runfits.h"
#include "scalarruns.h"

// Arrays of ret's scalar type, ret of 1 to 4 components, every input but
// the last of at least as many (they are read component by component), and
// a last input that passes the shape test against arg0.
template <uint32_t arrays>
bool servedshapes(const scalararray* const (&records)[arrays]) {
  const scalararray& ret = *records[0];
  if (ret.type >= scalartypecount || ret.vectordim < 1 || ret.vectordim > 4) return false;
  for (uint32_t a = 1; a < arrays; ++a)
    if (records[a]->type != ret.type || (a + 1 < arrays && records[a]->vectordim < ret.vectordim))
      return false;
  return shapefits(*records[1], *records[arrays - 1]);
}

// The run in groups of four scalars where every scalar of a group meets
// what it would vector by vector: ret and the inputs but the last compact
// arrays of ret's vectordim, and the last one value for the whole run or
// such an array too (of more than one component, or it would be broadcast
// once per group). False, filling nothing, when the run's scalars exceed a
// descriptor word or an array's storage would pass the address space.
template <uint32_t arrays>
bool describerun(rundesc<arrays>& desc, const scalararray* const (&records)[arrays]) {
  const scalararray& last = *records[arrays - 1];
  const uint32_t vectordim = records[0]->vectordim;
  const bool broadcast = modeof(last) == operandmode::broadcast;
  uint32_t n = records[0]->count;
  for (const scalararray* record : records)
    if (record->count < n) n = record->count;
  const uint64_t total = uint64_t(n) * vectordim;
  if (total > UINT32_MAX) return false;
  bool compact = true;
  for (uint32_t a = 0; a < arrays; ++a) {
    const bool lastinput = a + 1 == arrays;
    if (!runfits(*records[a], n, lastinput && broadcast ? 1 : vectordim)) return false;
    if (!lastinput)
      compact = compact && records[a]->vectordim == vectordim && records[a]->stride == vectordim;
  }
  const bool constant = broadcast && last.stride == 0;
  const bool alike = !broadcast && last.vectordim == vectordim && last.stride == vectordim;
  desc.vectordim = vectordim;
  for (uint32_t a = 0; a < arrays; ++a) desc.stride[a] = records[a]->stride;
  desc.total = static_cast<uint32_t>(total);
  desc.count = n;
  if (compact && (constant || alike)) {
    desc.vectordim = 4;
    for (uint32_t a = 0; a < arrays; ++a) desc.stride[a] = 4;
    if (constant) desc.stride[arrays - 1] = 0;
    desc.count = desc.total / 4;
  }
  return true;
}

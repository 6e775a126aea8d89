// The fast-math table shared with the sibling library numquil: square-root
// mantissas, a sine table and a half-to-float table in one block. Its
// layout and how the module fills a block of its own; the volume tools
// receive the sine table as a pointer and know nothing of where it came
// from.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t fastmathbytes = 0x88000;
// First 32-bit word of each part of the block.
constexpr size_t fastmath_sqrt2to4 = 0;
constexpr size_t fastmath_sqrt1to2 = 32768;
constexpr size_t fastmath_sinetable = 0x10000;
constexpr size_t fastmath_halftofloat = 0x12000;
constexpr uint32_t sinetablesize = 8192;

// Fills all four parts of the fastmathbytes bytes at block.
void fillfastmath(void* block);

// The sine table of a block: 8192 floats over one turn; null without a
// block.
inline const float* sinetableof(const void* block) {
  if (!block) return nullptr;
  return reinterpret_cast<const float*>(static_cast<const uint32_t*>(block) + fastmath_sinetable);
}

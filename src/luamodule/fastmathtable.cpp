#include "fastmathtable.h"

#include <cmath>
#include <cstring>

namespace {

float floatfrombits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t sqrtmantissa(uint32_t bits) {
  float root = std::sqrt(floatfrombits(bits));
  uint32_t rootbits;
  std::memcpy(&rootbits, &root, sizeof rootbits);
  return rootbits & 0x7FFFFF;
}

// Half-precision pattern to float with the exponent rebased; only the
// zero pattern is special.
uint32_t halfbits(uint32_t h) {
  if (h == 0) return 0;
  return ((h & 0x8000) << 16) | ((((h >> 10) & 0x1F) + 112) << 23) | ((h & 0x3FF) << 13);
}

}  // namespace

void fillfastmath(void* block) {
  uint32_t* words = static_cast<uint32_t*>(block);
  for (uint32_t i = 0; i < 32768; ++i) {
    words[fastmath_sqrt1to2 + i] = sqrtmantissa(0x3F800000u | (i << 8));
    words[fastmath_sqrt2to4 + i] = sqrtmantissa(0x40000000u | (i << 8));
  }
  // The step comes from 2 pi rounded to single precision.
  const double step = double(float(2.0 * M_PI)) / 8192.0;
  float* sine = reinterpret_cast<float*>(words + fastmath_sinetable);
  for (uint32_t i = 0; i < sinetablesize; ++i) sine[i] = static_cast<float>(std::sin(i * step));
  for (uint32_t h = 0; h < 65536; ++h) words[fastmath_halftofloat + h] = halfbits(h);
}

#include "cprangle.h"

#include <cmath>

#include "cprlanes.h"
#include "fastmathtable.h"

int32_t anglestep(float angle) {
  // The product in double precision, stored in single.
  const float t = static_cast<float>(double(angle) * 4096.0 * double(0.31830987f));
  if (!(t >= -2147483648.0f && t < 2147483648.0f)) return 0;
  // The default rounding mode rounds halves to even.
  return static_cast<int32_t>(std::nearbyint(t));
}

// The table may be numquil's block at any address: entries are read
// byte-wise.
void stepsinecosine(int32_t step, const float* table, float* sine, float* cosine) {
  constexpr uint32_t mask = sinetablesize - 1;
  if (step >= 0) {
    const uint32_t i = static_cast<uint32_t>(step);
    *sine = loadfloat(table + (i & mask));
    *cosine = loadfloat(table + ((i + 2048) & mask));
    return;
  }
  // The magnitude in unsigned arithmetic, so that the lowest step has one.
  const uint32_t magnitude = 0u - static_cast<uint32_t>(step);
  *sine = loadfloat(table + ((sinetablesize - (magnitude & mask)) & mask));
  *cosine = loadfloat(table + ((2048 + magnitude) & mask));
}

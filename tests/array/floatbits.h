// A float and its IEEE bits, for tests that expect results to the bit.
#pragma once

#include <cstdint>
#include <cstring>

inline float floatof(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline uint32_t bitsof(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

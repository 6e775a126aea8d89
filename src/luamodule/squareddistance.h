// Squared distances of the vessel tools: single-precision differences,
// squares summed as (dx^2 + dy^2) + dz^2 in double precision, the sum
// rounded to single precision.
#pragma once

inline float squaredlength(float dx, float dy, float dz) {
  return float((double(dx) * dx + double(dy) * dy) + double(dz) * dz);
}

// From a to b in world units: each difference rounded, multiplied by the
// spacing of its axis and rounded again.
inline float worldsquareddistance(const float* a, const float* b, const float* spacing) {
  return squaredlength(float(a[0] - b[0]) * spacing[0], float(a[1] - b[1]) * spacing[1],
                       float(a[2] - b[2]) * spacing[2]);
}
